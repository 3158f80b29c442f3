// SPDX-License-Identifier: MIT
#include "check/store_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zim::check {

// Only the two read-write intents reach the memory files; any other intent goes to the underlying
// platform. Each open gets its own descriptor and position, while the bytes belong to the file and
// are shared.
int StorePlatform::open(const std::string& path, OpenIntent intent) {
  if (intent != OpenIntent::kReadWriteCreateExclusive &&
      intent != OpenIntent::kReadWrite) {
    return ForwardingPlatform::open(path, intent);
  }
  auto at = files_.find(path);
  if (intent == OpenIntent::kReadWriteCreateExclusive) {
    if (at != files_.end()) return -EEXIST;
    at = files_.emplace(path, MemoryFile{}).first;
    // Given at creation only, so reopening a file shows the same inode.
    at->second.inode = nextInode_++;
  } else if (at == files_.end()) {
    return -ENOENT;
  }
  const int fd = nextFd_++;
  // The open file points at the entry in files_, which therefore has to outlive the descriptor;
  // unlink refuses to remove it before then.
  open_.emplace(fd, OpenFile{&at->second, 0});
  return fd;
}

// Splits the range from begin up to end at piece borders, so that a visit never crosses from one
// piece into the next. If pieces were 100 bytes, 250 to 420 would be visited as 250 for 50, 300
// for 100 and 400 for 20. When begin is not below end nothing is visited, which pwrite relies on
// for a write that is dropped whole.
template <typename Visit>
void StorePlatform::eachPieceRun(std::size_t begin, std::size_t end,
                                 Visit visit) {
  for (std::size_t at = begin; at < end;) {
    const std::size_t part = std::min(end - at, kPieceSize - at % kPieceSize);
    visit(at, part);
    at += part;
  }
}

StorePlatform::OpenFile* StorePlatform::find(int fd) {
  auto at = open_.find(fd);
  return at == open_.end() ? nullptr : &at->second;
}

void StorePlatform::describe(const MemoryFile& file, FileInfo* info) {
  *info = FileInfo{};
  info->isRegular = true;
  info->device = 0;
  info->inode = file.inode;
  info->size = static_cast<std::int64_t>(file.size);
  // The write count stands in for both times, so a pwrite shows as a change without any clock.
  info->modified = file.writes;
  info->changed = file.writes;
}

long StorePlatform::read(int fd, char* buffer, std::size_t count) {
  if (!isMemory(fd)) return ForwardingPlatform::read(fd, buffer, count);
  OpenFile* open = find(fd);
  if (open == nullptr) return -EBADF;
  long n = pread(fd, buffer, count, open->position);
  // An error or the end of the file leaves the position where it was.
  if (n > 0) open->position += n;
  return n;
}

long StorePlatform::write(int fd, const char* buffer, std::size_t count) {
  // Output to standard output is discarded but reported as fully written.
  if (fd == kStdout) return static_cast<long>(count);
  if (!isMemory(fd)) return ForwardingPlatform::write(fd, buffer, count);
  OpenFile* open = find(fd);
  if (open == nullptr) return -EBADF;
  long n = pwrite(fd, buffer, count, open->position);
  if (n > 0) open->position += n;
  return n;
}

long StorePlatform::pread(int fd, char* buffer, std::size_t count,
                          std::int64_t offset) {
  if (!isMemory(fd)) {
    return ForwardingPlatform::pread(fd, buffer, count, offset);
  }
  OpenFile* open = find(fd);
  if (open == nullptr) return -EBADF;
  if (offset < 0) return -EINVAL;
  const MemoryFile& file = *open->file;
  const auto from = static_cast<std::size_t>(offset);
  if (from >= file.size) return 0;
  const std::size_t n = std::min(count, file.size - from);
  // Tested after the end of the file, so a read starting at or past the end returns 0 even below
  // the bound. A read that starts at or above the bound touches kept bytes only.
  if (offset < dropBelow_) return -EIO;  // bytes not kept
  eachPieceRun(from, from + n, [&](std::size_t at, std::size_t part) {
    const auto& piece = file.pieces[at / kPieceSize];
    char* to = buffer + (at - from);
    // A piece that no kept byte was written to has no memory and reads as NULs.
    if (piece) {
      std::memcpy(to, piece.get() + at % kPieceSize, part);
    } else {
      std::memset(to, 0, part);
    }
  });
  return static_cast<long>(n);
}

// Bytes below dropBelow_ are not stored, yet they count in the file's size and in the result, so
// the caller sees a complete write.
long StorePlatform::pwrite(int fd, const char* buffer, std::size_t count,
                           std::int64_t offset) {
  if (!isMemory(fd)) {
    return ForwardingPlatform::pwrite(fd, buffer, count, offset);
  }
  OpenFile* open = find(fd);
  if (open == nullptr) return -EBADF;
  if (offset < 0) return -EINVAL;
  MemoryFile& file = *open->file;
  const auto from = static_cast<std::size_t>(offset);
  const std::size_t end = from + count;
  const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(dropBelow_, 0));
  const std::size_t pieces = (end + kPieceSize - 1) / kPieceSize;
  if (file.pieces.size() < pieces) file.pieces.resize(pieces);
  // With a bound of 1000, a write of 200 bytes at 900 stores only those from 1000 to 1099.
  const std::size_t first = std::max(from, kept);
  eachPieceRun(first, end, [&](std::size_t at, std::size_t part) {
    const std::size_t within = at % kPieceSize;
    auto& piece = file.pieces[at / kPieceSize];
    if (!piece) {
      // A new piece reads as NULs but where it is written.
      piece.reset(new char[kPieceSize]);
      std::memset(piece.get(), 0, within);
      std::memset(piece.get() + within + part, 0,
                  kPieceSize - within - part);
    }
    // The buffer starts at `from`, not at `first`, so the offset into it also skips the dropped
    // bytes.
    std::memcpy(piece.get() + within, buffer + (at - from), part);
  });
  file.size = std::max(file.size, end);
  ++file.writes;
  return static_cast<long>(count);
}

int StorePlatform::close(int fd) {
  if (!isMemory(fd)) return ForwardingPlatform::close(fd);
  // Only the descriptor goes; the file stays in files_, and a later kReadWrite open finds its
  // contents.
  return open_.erase(fd) == 1 ? 0 : -EBADF;
}

int StorePlatform::unlink(const std::string& path) {
  // Only the memory files are this platform's to remove; a file of that
  // name in the current directory belongs to someone else.
  auto at = files_.find(path);
  if (at == files_.end()) return -ENOENT;
  for (const auto& [fd, open] : open_) {
    // Erasing the entry now would leave this descriptor with a dangling pointer.
    if (open.file == &at->second) return -EBUSY;
  }
  files_.erase(at);
  return 0;
}

int StorePlatform::stat(const std::string& path, FileInfo* info) {
  auto at = files_.find(path);
  if (at == files_.end()) return ForwardingPlatform::stat(path, info);
  describe(at->second, info);
  return 0;
}

int StorePlatform::fstat(int fd, FileInfo* info) {
  if (!isMemory(fd)) return ForwardingPlatform::fstat(fd, info);
  OpenFile* open = find(fd);
  if (open == nullptr) return -EBADF;
  describe(*open->file, info);
  return 0;
}

int StorePlatform::lockExclusive(int fd) {
  if (!isMemory(fd)) return ForwardingPlatform::lockExclusive(fd);
  // No lock is recorded: the call only checks that the descriptor is open.
  return find(fd) == nullptr ? -EBADF : 0;
}

}  // namespace zim::check
