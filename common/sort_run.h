// SPDX-License-Identifier: MIT
// SortRun: records in ascending key order, written to the work file as a chain
// of blocks. A block holds a 4-byte count of the bytes it uses and then
// whole records, each a 2-byte length and that many bytes, so that a
// record takes only its own length and never spans two blocks.
//
// RunWriter packs records into its one block buffer and writes each block
// when the next record does not fit; RunReader gives the records of a run
// back from one block buffer, freeing every block as it reads it.

#ifndef COMMON_SORT_RUN_H_
#define COMMON_SORT_RUN_H_

#include <cstddef>
#include <cstdint>

#include "common/sort_buffer.h"
#include "common/sort_key.h"
#include "common/sort_work_file.h"

namespace zim {

struct SortRun {
  std::uint16_t first = SortWorkFile::kNoBlock;
  std::uint16_t last = SortWorkFile::kNoBlock;
};

class RunWriter {
 public:
  static constexpr std::size_t kHeader = 4;

  explicit RunWriter(SortWorkFile& file) : file_(file) {}

  // Takes the block buffer; false when the memory cannot be had.
  bool reserve() { return buffer_.resize(file_.blockSize()); }

  SortError add(const char* record, std::uint16_t length);
  // Writes the last block; `run` gets the chain of the records added since
  // the last finish (none at all when nothing was added).
  SortError finish(SortRun* run);

 private:
  SortError flush();

  SortWorkFile& file_;
  SortBuffer buffer_;
  std::size_t used_ = kHeader;
  SortRun run_;
};

class RunReader {
 public:
  RunReader() = default;

  // Reads the first block of `run` into `buffer`.
  SortError open(SortWorkFile& file, SortRun run, char* buffer);
  bool atEnd() const { return record_ == nullptr; }
  const char* record() const { return record_; }
  std::uint16_t length() const { return length_; }
  SortError advance();

 private:
  SortError load(std::uint16_t block);

  SortWorkFile* file_ = nullptr;
  char* buffer_ = nullptr;
  std::uint16_t nextBlock_ = SortWorkFile::kNoBlock;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  const char* record_ = nullptr;
  std::uint16_t length_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_RUN_H_
