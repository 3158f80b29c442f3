// SPDX-License-Identifier: MIT
// FileControl: the control data of one file that a program declares. It
// knows how the file is bound, its open mode, the status left by the last
// operation, lastLength and boundName (the name found at the first open,
// kept after the close, used by the fatal report).
//
// A fatal status never returns to the program: fail() ends the run with
// "BQ: File status " + status + " on " + the file, at the caller's site.

#ifndef COMMON_FILE_CONTROL_H_
#define COMMON_FILE_CONTROL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/binding.h"
#include "common/file_status.h"
#include "common/run.h"

namespace zim {

enum class OpenMode { kClosed, kInput, kOutput, kUpdate };

class FileControl {
 public:
  FileControl(Run& run, FileKind kind, Binding binding);
  virtual ~FileControl();
  FileControl(const FileControl&) = delete;
  FileControl& operator=(const FileControl&) = delete;

  FileStatus status() const { return status_; }
  std::uint16_t lastLength() const { return lastLength_; }
  OpenMode mode() const { return mode_; }
  bool isOpen() const { return mode_ != OpenMode::kClosed; }
  // Empty until the first open has found a name.
  std::string_view boundName() const { return boundName_; }

  // Closes the file as closeFile does; called by stopRun for every file
  // still open. A failure is reported at `site`, the call of stopRun.
  virtual void closeAtStop(const CallSite& site) = 0;

  // The message of the fatal report for `status` on this file.
  std::string fatalMessage(FileStatus status) const;

  // Refuses with status "91", at `site`, a name of this file that leads to
  // the regular file that `other` opened last (by the same path, another
  // path, a hard link or a symbolic link), or to one of the run's work
  // files, before this file is opened and anything in it is truncated. A
  // name that is not set or not well formed is left to this file's own
  // open.
  void refuseNameOf(const FileControl& other,
                    CallSite site = CallSite::current());

  // No memory for a program's own table of what it reads from this file:
  // the run ends as for the file's own buffers, with status "96".
  [[noreturn]] void failNoMemory(CallSite site = CallSite::current());

 protected:
  // Sets the status; a fatal one ends the run at `site`.
  FileStatus finish(FileStatus status, const CallSite& site);
  [[noreturn]] void fail(FileStatus status, const CallSite& site);

  // Looks up and parses the file's name; a failure is fatal.
  FileName bind(const CallSite& site);

  // Opens `path` and tells what it is; an error, or a directory in place
  // of the file, ends the run with the status of that error. Returns the
  // open descriptor.
  int openChecked(const std::string& path, OpenIntent intent, FileInfo* info,
                  const CallSite& site);

  // A file that users bind must not be one of the run's work files (see
  // suite::workFilesOf): their creation would remove or empty it. Status
  // "91" for a name that is, or leads to, one of them.
  void refuseWorkFileName(const std::string& path, const CallSite& site);

  // A file that would be one more than the run can hold open ends the run
  // at `site`.
  void markOpen(OpenMode mode, const CallSite& site);
  void markClosed();

  Run& run_;
  FileKind kind_;
  Binding binding_;
  OpenMode mode_ = OpenMode::kClosed;
  FileStatus status_;
  std::uint16_t lastLength_ = 0;
  std::string boundName_;
  FileInfo opened_;  // what openChecked opened last
};

}  // namespace zim

#endif  // COMMON_FILE_CONTROL_H_
