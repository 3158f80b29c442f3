// SPDX-License-Identifier: MIT
// SortWorkFile: the work file of a sort, a store of fixed-size blocks.
// A block is written whole and read back once; reading it frees it, and a
// freed block is used again before the file grows. At most kMaxBlocks
// blocks are in use at one time. Each block also has a successor link,
// kept in memory, that chains the blocks of one run.
//
// The file is created under its literal name in the current directory by
// removing a file of that name and creating it exclusively (a symbolic
// link is never followed). It exists only while the sort needs it.

#ifndef COMMON_SORT_WORK_FILE_H_
#define COMMON_SORT_WORK_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_status.h"
#include "common/platform.h"
#include "common/sort_key.h"

namespace zim {

class SortWorkFile {
 public:
  static constexpr std::uint32_t kMaxBlocks = 4096;
  static constexpr std::uint16_t kNoBlock = 0xFFFF;

  // The least block: 8 KB, or the maximum record length plus 12 rounded up
  // to a multiple of 1 KB when that is larger.
  static std::size_t leastBlockSize(std::size_t maxRecordLength);
  // The block of a sort with a memory budget of `budget` bytes: a
  // kBudgetShare-th of the budget in whole 4 KB pages, and never less than
  // the least block. The work file thus holds kBudgetShare times the
  // budget (4096 blocks), and the merge still has room for as many
  // buffers as a sort of that size makes runs.
  static constexpr std::size_t kBudgetShare = 64;
  static std::size_t blockSizeFor(std::size_t maxRecordLength,
                                  std::size_t budget);

  SortWorkFile(Platform& platform, std::size_t blockSize);
  ~SortWorkFile();  // closes the file, leaves it on disk
  SortWorkFile(const SortWorkFile&) = delete;
  SortWorkFile& operator=(const SortWorkFile&) = delete;

  std::size_t blockSize() const { return blockSize_; }

  // "00", or the status of the removal or creation that failed.
  FileStatus create(const std::string& path);
  // Closes the file and removes it; nothing when it was never created.
  void remove();
  // Closes the file and leaves it on disk.
  void close();

  // Writes a whole block into a free block, kCapacity when all are in use.
  SortError writeBlock(const char* data, std::uint16_t* block);
  // Reads a whole block and frees it.
  SortError readBlock(std::uint16_t block, char* data);

  std::uint16_t next(std::uint16_t block) const { return next_[block]; }
  void link(std::uint16_t block, std::uint16_t successor) {
    next_[block] = successor;
  }

  // The status of the last failed read: 97 when the file read back but
  // not as it was written.
  FileStatus readStatus() const { return readStatus_; }

 private:
  Platform& platform_;
  std::size_t blockSize_;
  std::string path_;
  int fd_ = -1;
  std::uint32_t highWater_ = 0;  // blocks ever handed out
  std::uint32_t freeCount_ = 0;
  FileStatus readStatus_ = FileStatus::ioError();
  std::uint16_t free_[kMaxBlocks];
  std::uint16_t next_[kMaxBlocks];
};

}  // namespace zim

#endif  // COMMON_SORT_WORK_FILE_H_
