// SPDX-License-Identifier: MIT

#include "common/file_status.h"

#include <cerrno>

namespace zim {

// Turns an operating-system error number into the status a file operation reports. It takes
// positive errno values, so callers negate a platform result first, and an error without a case
// becomes "97".
FileStatus statusForError(int error, FileKind kind) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // the file-size limit: no room either
      // kSortFile takes the "34" branch together with kLineFile.
      return kind == FileKind::kKeyedFile ? FileStatus::keyedNoRoom()
                                          : FileStatus::lineNoRoom();
    case EACCES:
    case EPERM:
    case EMFILE:
    case ENFILE:
      return FileStatus::denied();
    case ENOENT:
    case ENOTDIR:
      return FileStatus::notFound();
    case ENAMETOOLONG:
      return FileStatus::badName();
    case ENOMEM:
      return FileStatus::noMemory();
    default:
      return FileStatus::ioError();
  }
}

}  // namespace zim
