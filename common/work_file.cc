// SPDX-License-Identifier: MIT

#include "common/work_file.h"

#include <cerrno>

namespace zim {

namespace {

bool heldElsewhere(int rc) { return rc == -EWOULDBLOCK || rc == -EAGAIN; }

bool sameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// The file now under the name, opened so that it can be locked: for
// reading and writing, or for reading alone when this user may not write
// it (a file of another user's run). -ENOENT when there is no file; any
// other failure when the name leads to no file to lock (a symbolic link,
// a directory, a device), or, with `mayBeHeld`, to a file that cannot be
// opened at all, and so cannot be locked.
int openPresent(Platform& platform, const std::string& path,
                bool* mayBeHeld) {
  *mayBeHeld = false;
  int fd = platform.open(path, OpenIntent::kReadWrite);
  if (fd != -EACCES && fd != -EPERM) return fd;
  FileInfo info;
  int rc = platform.stat(path, &info);
  if (rc == -ENOENT) return rc;
  *mayBeHeld = rc < 0 || info.isRegular;
  if (!*mayBeHeld) return fd;
  fd = platform.open(path, OpenIntent::kRead);
  *mayBeHeld = fd < 0 && fd != -ENOENT;
  return fd;
}

}  // namespace

int createWorkFile(Platform& platform, const std::string& path) {
  // The file now under the name, if there is one to lock: kept locked
  // until its name is removed, so that a run that meets it meanwhile is
  // refused.
  bool mayBeHeld;
  int old = openPresent(platform, path, &mayBeHeld);
  if (mayBeHeld) return -EACCES;
  auto fail = [&](int rc) {
    if (old >= 0) platform.close(old);
    return rc;
  };
  // A name is removed only under the lock of the file it leads to, or
  // when that is no file to lock (a symbolic link, a directory): no name
  // was found, then none is removed, as another run may have made its
  // file under it since.
  bool removeName = old != -ENOENT;
  if (old >= 0) {
    int rc = platform.lockExclusive(old);
    if (rc < 0) return fail(heldElsewhere(rc) ? -EACCES : rc);
    // Between the open and the lock another run may have replaced the
    // file, one that no run held, by its own new file: the lock taken is
    // then not the lock of the file under the name. No name found now is
    // none to remove.
    FileInfo locked, named;
    rc = platform.fstat(old, &locked);
    if (rc < 0) return fail(rc);
    rc = platform.stat(path, &named);
    if (rc < 0 && rc != -ENOENT) return fail(rc);
    if (rc == 0 && !sameFile(locked, named)) return fail(-EACCES);
    removeName = rc == 0;
  }
  if (removeName) {
    int rc = platform.unlink(path);
    if (rc < 0 && rc != -ENOENT) return fail(rc);
  }
  // The file removed goes with its last descriptor, and gives back its
  // inode and its blocks, which a full disk may need for the new file. A
  // run that locks it from now on finds its name gone or leading to
  // another file, and makes none or is refused.
  if (old >= 0) platform.close(old);
  old = -1;
  int fd = platform.open(path, OpenIntent::kReadWriteCreateExclusive);
  // A file that appeared under the name since the removal is another
  // run's new work file.
  if (fd < 0) return fail(fd == -EEXIST ? -EACCES : fd);
  int rc = platform.lockExclusive(fd);
  // Between the creation and the lock another run may have taken the new
  // file for one that no run holds and replaced it: the name must still
  // lead here.
  FileInfo made, named;
  if (rc == 0) rc = platform.fstat(fd, &made);
  if (rc == 0 && (platform.stat(path, &named) != 0 || !sameFile(named, made))) {
    rc = -EWOULDBLOCK;
  }
  if (rc < 0) {
    platform.close(fd);
    return fail(heldElsewhere(rc) ? -EACCES : rc);
  }
  return fd;
}

}  // namespace zim
