#include "common/work_file.h"

#include <cerrno>

namespace zim {

namespace {

bool heldElsewhere(int rc) { return rc == -EWOULDBLOCK || rc == -EAGAIN; }

}  // namespace

int createWorkFile(Platform& platform, const std::string& path) {
  // The file now under the name, if it can be opened: kept locked while
  // it is replaced, so that a run that meets it meanwhile is refused.
  int old = platform.open(path, OpenIntent::kReadWrite);
  if (old >= 0) {
    int rc = platform.lockExclusive(old);
    if (rc < 0) {
      platform.close(old);
      return heldElsewhere(rc) ? -EACCES : rc;
    }
  }
  auto fail = [&](int rc) {
    if (old >= 0) platform.close(old);
    return rc;
  };
  // A name is removed only under the lock of the file it leads to, or
  // when that is no file to lock (a symbolic link, a directory): no name
  // was found, then none is removed, as another run may have made its
  // file under it since.
  int rc = old == -ENOENT ? 0 : platform.unlink(path);
  if (rc < 0 && rc != -ENOENT) return fail(rc);
  int fd = platform.open(path, OpenIntent::kReadWriteCreateExclusive);
  // A file that appeared under the name since the removal is another
  // run's new work file.
  if (fd < 0) return fail(fd == -EEXIST ? -EACCES : fd);
  rc = platform.lockExclusive(fd);
  // Between the creation and the lock another run may have taken the new
  // file for a stale one and replaced it: the name must still lead here.
  FileInfo made, named;
  if (rc == 0) rc = platform.fstat(fd, &made);
  if (rc == 0 && (platform.stat(path, &named) != 0 ||
                  named.device != made.device || named.inode != made.inode)) {
    rc = -EWOULDBLOCK;
  }
  if (rc < 0) {
    platform.close(fd);
    return fail(heldElsewhere(rc) ? -EACCES : rc);
  }
  if (old >= 0) platform.close(old);
  return fd;
}

}  // namespace zim
