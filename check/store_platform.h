// SPDX-License-Identifier: MIT
// StorePlatform: the platform on which the checker runs the reorganizer's
// own phases. The work files that those phases create and reopen (the PRO
// store) live in memory: a check writes nothing to the current directory,
// so it never meets the files of a reorganizer running there, and an entry
// costs no system call. What the phases show on the console is dropped.
// Every other call, standard error and the exit among them, goes to the
// platform underneath.
//
// A memory file may keep no bytes below a bound (dropBelow): the PRO
// store's own cache holds its records there (ProStore::cachedBytes), and
// the write-back at its close is a second copy that nothing reads. The sizes and times of such
// writes are kept as of any other; a read of bytes not kept fails with
// EIO, so that a store which did read them back would end the run as a
// damaged file, never read wrong bytes.

#ifndef CHECK_STORE_PLATFORM_H_
#define CHECK_STORE_PLATFORM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check/forwarding_platform.h"

namespace zim::check {

class StorePlatform : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  int open(const std::string& path, OpenIntent intent) override;
  long read(int fd, char* buffer, std::size_t count) override;
  long write(int fd, const char* buffer, std::size_t count) override;
  long pread(int fd, char* buffer, std::size_t count,
             std::int64_t offset) override;
  long pwrite(int fd, const char* buffer, std::size_t count,
              std::int64_t offset) override;
  int close(int fd) override;
  int unlink(const std::string& path) override;
  int stat(const std::string& path, FileInfo* info) override;
  int fstat(int fd, FileInfo* info) override;
  // A memory file is this process's alone: its lock is always had.
  int lockExclusive(int fd) override;

  // From now on, memory files keep no bytes below `offset`.
  void dropBelow(std::int64_t offset) { dropBelow_ = offset; }
  // No file of the phases is on disk, so an interrupt has none to remove.
  void removeOnInterrupt(std::string_view) override {}

 private:
  // The bytes of a memory file lie in pieces of a fixed size, so that a
  // file that grows by large writes (a store written back at its close)
  // is never copied to a larger place.
  static constexpr std::size_t kPieceSize = 1 << 20;
  struct MemoryFile {
    // A piece is had when a byte kept in it is written; bytes never
    // written read as NULs.
    std::vector<std::unique_ptr<char[]>> pieces;
    std::size_t size = 0;
    std::uint64_t inode = 0;
    std::int64_t writes = 0;  // stands for the times of the last change
  };
  struct OpenFile {
    MemoryFile* file;
    std::int64_t position;
  };

  // Descriptors of memory files start far above any real one.
  static constexpr int kFirstFd = 1 << 24;

  bool isMemory(int fd) const { return fd >= kFirstFd; }
  OpenFile* find(int fd);
  static void describe(const MemoryFile& file, FileInfo* info);
  // Calls visit(at, part) for each run of the bytes [begin, end) of a
  // memory file that lies within one piece, in order.
  template <typename Visit>
  static void eachPieceRun(std::size_t begin, std::size_t end, Visit visit);

  std::map<std::string, MemoryFile, std::less<>> files_;
  std::map<int, OpenFile> open_;
  int nextFd_ = kFirstFd;
  std::uint64_t nextInode_ = 1;
  std::int64_t dropBelow_ = 0;
};

}  // namespace zim::check

#endif  // CHECK_STORE_PLATFORM_H_
