#include "common/file_control.h"

#include <cerrno>

namespace zim {

FileControl::FileControl(Run& run, FileKind kind, Binding binding)
    : run_(run), kind_(kind), binding_(binding) {}

FileControl::~FileControl() {
  if (isOpen()) run_.fileClosed(this);
}

std::string FileControl::fatalMessage(FileStatus status) const {
  std::string message = "BQ: File status ";
  message += status.text();
  message += " on ";
  if (boundName_.empty()) {
    message += "<UNOPENED-FILE>";
  } else {
    for (char c : boundName_) {
      message += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
  }
  return message;
}

FileStatus FileControl::finish(FileStatus status, const CallSite& site) {
  status_ = status;
  char first = status.first();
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
  if (boundName_.empty()) boundName_ = name.boundName;
  return name;
}

int FileControl::openChecked(const std::string& path, OpenIntent intent,
                             FileInfo* info, const CallSite& site) {
  Platform& platform = run_.platform();
  int fd = platform.open(path, intent);
  if (fd < 0) fail(statusForError(-fd, kind_), site);
  int rc = platform.fstat(fd, info);
  if (rc == 0 && info->isDirectory) rc = -EISDIR;
  if (rc < 0) {
    platform.close(fd);
    fail(statusForError(-rc, kind_), site);
  }
  return fd;
}

void FileControl::markOpen(OpenMode mode, const CallSite& site) {
  mode_ = mode;
  run_.fileOpened(this, site);
}

void FileControl::markClosed() {
  if (mode_ == OpenMode::kClosed) return;
  mode_ = OpenMode::kClosed;
  run_.fileClosed(this);
}

}  // namespace zim
