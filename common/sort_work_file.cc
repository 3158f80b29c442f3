// SPDX-License-Identifier: MIT

#include "common/sort_work_file.h"

#include <algorithm>
#include <cerrno>

#include "common/work_file.h"

namespace zim {

// Rounds up to whole kilobytes: 9000 gives 10035 / 1024 = 9, so 9216 bytes, while 8180 still fits
// the 8192 minimum.
std::size_t SortWorkFile::leastBlockSize(std::size_t maxRecordLength) {
  std::size_t needed = (maxRecordLength + 12 + 1023) / 1024 * 1024;
  return needed > 8192 ? needed : 8192;
}

std::size_t SortWorkFile::blockSizeFor(std::size_t maxRecordLength,
                                       std::size_t budget) {
  // A budget of 300000 gives 4687, cut to one 4096-byte page, so the least block size wins; 1 MB
  // gives 16384.
  std::size_t share = budget / kBudgetShare / 4096 * 4096;
  return std::max(share, leastBlockSize(maxRecordLength));
}

SortWorkFile::SortWorkFile(Platform& platform, std::size_t blockSize)
    : platform_(platform), blockSize_(blockSize) {}

SortWorkFile::~SortWorkFile() { close(); }

FileStatus SortWorkFile::create(const std::string& path) {
  // Held, by its lock, until it is removed; another run's is refused.
  int fd = createWorkFile(platform_, path);
  if (fd < 0) return statusForError(-fd, FileKind::kSortFile);
  // Set only on success, so after a failed create both close and remove do nothing.
  fd_ = fd;
  path_ = path;
  platform_.removeOnInterrupt(path_);
  return FileStatus::ok();
}

void SortWorkFile::close() {
  if (fd_ < 0) return;
  platform_.close(fd_);
  // Marks the file closed, so the destructor does not close the descriptor again after remove.
  fd_ = -1;
}

void SortWorkFile::remove() {
  if (fd_ < 0) return;
  // The name goes while the file is still held, so that it is this run's.
  platform_.removeOnInterrupt({});
  platform_.unlink(path_);
  close();
}

SortError SortWorkFile::writeBlock(const char* data, std::uint16_t* block) {
  std::uint16_t index;
  if (freeCount_ > 0) {
    index = free_[--freeCount_];
  } else if (highWater_ < kMaxBlocks) {
    index = static_cast<std::uint16_t>(highWater_++);
  } else {
    return SortError::kCapacity;
  }
  std::int64_t offset = static_cast<std::int64_t>(index) *
                        static_cast<std::int64_t>(blockSize_);
  long written = platform_.pwrite(fd_, data, blockSize_, offset);
  if (written != static_cast<long>(blockSize_)) {
    // A short write counts as failure too; the index returns to the free list so the block is not
    // lost.
    free_[freeCount_++] = index;
    return SortError::kWrite;
  }
  // A reused index may still carry the successor from its former run.
  next_[index] = kNoBlock;
  *block = index;
  return SortError::kNone;
}

SortError SortWorkFile::readBlock(std::uint16_t block, char* data) {
  std::int64_t offset = static_cast<std::int64_t>(block) *
                        static_cast<std::int64_t>(blockSize_);
  long got = platform_.pread(fd_, data, blockSize_, offset);
  if (got != static_cast<long>(blockSize_)) {
    // A negative result carries the error number; a short read has none and becomes a plain I/O
    // error. Either way the block stays in use.
    readStatus_ = got < 0 ? statusForError(static_cast<int>(-got),
                                           FileKind::kSortFile)
                          : FileStatus::ioError();
    return SortError::kRead;
  }
  // Each block may be read only once per write: a second read would list its index twice, and two
  // later writes would share one block.
  free_[freeCount_++] = block;
  return SortError::kNone;
}

}  // namespace zim
