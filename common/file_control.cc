// SPDX-License-Identifier: MIT

#include "common/file_control.h"

#include <cerrno>

#include "common/suite.h"

namespace zim {

// Ties a program's file to its name and sorts failures into those the caller sees and those that
// end the run. bind finds the path, openChecked opens it and records its identity in opened_, and
// markOpen and markClosed keep the mode and the run's list of open files in step. Fatal statuses
// meet in fail, whose message uses the name that bind or refuseNameOf stored.
FileControl::FileControl(Run& run, FileKind kind, Binding binding)
    : run_(run), kind_(kind), binding_(binding) {}

FileControl::~FileControl() {
  // Only takes the file off the run's list, so that no pointer to a destroyed object stays there;
  // closeAtStop is not called.
  if (isOpen()) run_.fileClosed(this);
}

std::string FileControl::fatalMessage(FileStatus status) const {
  std::string message = "BQ: File status ";
  message += status.text();
  message += " on ";
  if (boundName_.empty()) {
    message += "<UNOPENED-FILE>";
  } else {
    // Changes only ASCII letters, whatever the locale; other bytes stay as they are.
    for (char c : boundName_) {
      message += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
  }
  return message;
}

FileStatus FileControl::finish(FileStatus status, const CallSite& site) {
  status_ = status;
  char first = status.first();
  // Statuses starting with "0" or "1", and the two key statuses below, go back to the caller; any
  // other does not return.
  if (first == '0' || first == '1') return status;
  if (status == FileStatus::duplicateKey() ||
      status == FileStatus::keyNotFound()) {
    return status;
  }
  fail(status, site);
}

void FileControl::fail(FileStatus status, const CallSite& site) {
  status_ = status;
  run_.abortRun(fatalMessage(status), site);
}

FileName FileControl::bind(const CallSite& site) {
  BindingValue value = lookUpBinding(run_.platform(), binding_);
  if (!value.status.isOk()) fail(value.status, site);
  FileName name = parseFileName(value.value, kind_);
  if (!name.status.isOk()) fail(name.status, site);
  // The first name found stays, so a later open under another name is still reported under the
  // first.
  if (boundName_.empty()) boundName_ = name.boundName;
  return name;
}

int FileControl::openChecked(const std::string& path, OpenIntent intent,
                             FileInfo* info, const CallSite& site) {
  // Must come before the open, which may already create or empty the file.
  if (binding_.isEnvironment()) refuseWorkFileName(path, site);
  Platform& platform = run_.platform();
  int fd = platform.open(path, intent);
  if (fd < 0) fail(statusForError(-fd, kind_), site);
  int rc = platform.fstat(fd, info);
  // A directory can be opened for reading without an error, so it is turned into one here.
  if (rc == 0 && info->isDirectory) rc = -EISDIR;
  if (rc < 0) {
    // fail does not return, so the descriptor has to be closed first.
    platform.close(fd);
    fail(statusForError(-rc, kind_), site);
  }
  opened_ = *info;
  return fd;
}

namespace {

// Inode numbers are unique only within one device, so both must agree.
bool sameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

void FileControl::refuseWorkFileName(const std::string& path,
                                     const CallSite& site) {
  Platform& platform = run_.platform();
  std::size_t slash = path.rfind('/');
  // "A.CFG" gives ".", "/A.CFG" gives "/" and "X/A.CFG" gives "X".
  std::string directory = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  std::string_view last =
      slash == std::string::npos ? std::string_view(path)
                                 : std::string_view(path).substr(slash + 1);
  FileInfo here, there, named, work;
  // The name is in the current directory, where the work files are.
  const bool inWorkDirectory = platform.stat(".", &here) == 0 &&
                               platform.stat(directory, &there) == 0 &&
                               sameFile(here, there);
  // Two separate tests follow: the name test also catches a work file that does not exist yet, and
  // the identity test catches links and other paths to one that does.
  const bool exists = platform.stat(path, &named) == 0;
  for (std::string_view workFile : suite::workFilesOf(run_.programName())) {
    const bool refused =
        (inWorkDirectory && last == workFile) ||
        (exists && platform.stat(std::string(workFile), &work) == 0 &&
         sameFile(named, work));
    if (refused) fail(FileStatus::denied(), site);
  }
}

void FileControl::failNoMemory(CallSite site) {
  fail(FileStatus::noMemory(), site);
}

void FileControl::refuseNameOf(const FileControl& other, CallSite site) {
  BindingValue value = lookUpBinding(run_.platform(), binding_);
  if (!value.status.isOk()) return;
  FileName name = parseFileName(value.value, kind_);
  if (!name.status.isOk()) return;
  // Stored before the checks, so that a refusal names this file and not "<UNOPENED-FILE>".
  if (boundName_.empty()) boundName_ = name.boundName;
  refuseWorkFileName(name.path, site);
  FileInfo target;
  // Other kinds, such as a terminal or a null device, may be shared by both files.
  if (other.opened_.isRegular &&
      run_.platform().stat(name.path, &target) == 0 &&
      sameFile(target, other.opened_)) {
    fail(FileStatus::denied(), site);
  }
}

void FileControl::markOpen(OpenMode mode, const CallSite& site) {
  mode_ = mode;
  run_.fileOpened(this, site);
}

void FileControl::markClosed() {
  // A repeated close does nothing, so the run is told once for each open.
  if (mode_ == OpenMode::kClosed) return;
  mode_ = OpenMode::kClosed;
  run_.fileClosed(this);
}

}  // namespace zim
