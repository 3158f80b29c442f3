// SPDX-License-Identifier: MIT

#include "common/sort_run.h"

#include <cstring>

namespace zim {

SortError RunWriter::add(const char* record, std::uint16_t length) {
  // The 2 counts the length field. In an 8192-byte block with 8100 bytes used, a 90-byte record
  // still fits exactly; one of 91 bytes sends the block out first.
  if (used_ + 2 + length > file_.blockSize()) {
    if (SortError e = flush(); e != SortError::kNone) return e;
  }
  char* at = buffer_.data() + used_;
  std::memcpy(at, &length, 2);
  std::memcpy(at + 2, record, length);
  used_ += 2 + std::size_t{length};
  return SortError::kNone;
}

SortError RunWriter::flush() {
  std::uint32_t used = static_cast<std::uint32_t>(used_);
  std::memcpy(buffer_.data(), &used, kHeader);
  // The unused tail is cleared so that no stale bytes reach the disk.
  std::memset(buffer_.data() + used_, 0, file_.blockSize() - used_);
  std::uint16_t block;
  if (SortError e = file_.writeBlock(buffer_.data(), &block); e != SortError::kNone) {
    return e;
  }
  // A run's first block has no predecessor to link from, so it becomes the head of the chain.
  if (run_.first == SortWorkFile::kNoBlock) {
    run_.first = block;
  } else {
    file_.link(run_.last, block);
  }
  run_.last = block;
  used_ = kHeader;
  return SortError::kNone;
}

SortError RunWriter::finish(SortRun* run) {
  if (used_ > kHeader) {
    if (SortError e = flush(); e != SortError::kNone) return e;
  }
  *run = run_;
  // Without this reset the next record's block would be linked onto the run just handed out.
  run_ = SortRun{};
  return SortError::kNone;
}

SortError RunReader::open(SortWorkFile& file, SortRun run, char* buffer) {
  file_ = &file;
  buffer_ = buffer;
  record_ = nullptr;
  if (run.first == SortWorkFile::kNoBlock) return SortError::kNone;
  return load(run.first);
}

SortError RunReader::load(std::uint16_t block) {
  // Fetched before readBlock frees the block, since a later writeBlock may take the same index and
  // reset its link.
  nextBlock_ = file_->next(block);
  if (SortError e = file_->readBlock(block, buffer_); e != SortError::kNone) {
    return e;
  }
  std::uint32_t used;
  std::memcpy(&used, buffer_, RunWriter::kHeader);
  // A block is written only with a record in it: anything else is a file
  // changed under the sort (a hole reads as zeros).
  if (used <= RunWriter::kHeader + 2 || used > file_->blockSize()) {
    return SortError::kRead;
  }
  end_ = used;
  position_ = RunWriter::kHeader;
  return advance();
}

SortError RunReader::advance() {
  if (position_ >= end_) {
    if (nextBlock_ == SortWorkFile::kNoBlock) {
      record_ = nullptr;
      return SortError::kNone;
    }
    // Loading overwrites the buffer, so a pointer taken from record() earlier loses its bytes.
    // load ends by calling advance, which then yields the new block's first record.
    return load(nextBlock_);
  }
  std::memcpy(&length_, buffer_ + position_, 2);
  // A length reaching past the used count means damaged data, reported as a failed read.
  if (position_ + 2 + std::size_t{length_} > end_) return SortError::kRead;
  record_ = buffer_ + position_ + 2;
  position_ += 2 + std::size_t{length_};
  return SortError::kNone;
}

}  // namespace zim
