// SPDX-License-Identifier: MIT

#include "common/byte_digest.h"

#include <bit>
#include <cstring>

#include "common/byte_words.h"

namespace zim {

namespace {

constexpr std::uint64_t kOddFactor = 0x9E3779B185EBCA87u;

// For a given lane a bijection of the word, and for a given word one of
// the lane: a stream that differs in one word always ends in other lanes.
std::uint64_t mixWord(std::uint64_t lane, std::uint64_t word) {
  return std::rotl(lane ^ word, 23) * kOddFactor;
}

}  // namespace

void ByteDigest::mixBlock(const char* block) {
  lanes_[0] = mixWord(lanes_[0], loadLittleEndian(block));
  lanes_[1] = mixWord(lanes_[1], loadLittleEndian(block + 8));
  lanes_[2] = mixWord(lanes_[2], loadLittleEndian(block + 16));
  lanes_[3] = mixWord(lanes_[3], loadLittleEndian(block + 24));
}

void ByteDigest::add(const char* bytes, std::size_t size) {
  if (size == 0) return;
  length_ += size;
  if (pendingSize_ > 0) {
    const std::size_t take =
        size < kBlock - pendingSize_ ? size : kBlock - pendingSize_;
    std::memcpy(pending_ + pendingSize_, bytes, take);
    pendingSize_ += take;
    bytes += take;
    size -= take;
    if (pendingSize_ < kBlock) return;
    mixBlock(pending_);
    pendingSize_ = 0;
  }
  // The lanes stay in registers over the blocks.
  std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) {
    a = mixWord(a, loadLittleEndian(bytes));
    b = mixWord(b, loadLittleEndian(bytes + 8));
    c = mixWord(c, loadLittleEndian(bytes + 16));
    d = mixWord(d, loadLittleEndian(bytes + 24));
  }
  lanes_[0] = a;
  lanes_[1] = b;
  lanes_[2] = c;
  lanes_[3] = d;
  if (size > 0) std::memcpy(pending_, bytes, size);
  pendingSize_ = size;
}

bool operator==(const ByteDigest& a, const ByteDigest& b) {
  return a.length_ == b.length_ && a.pendingSize_ == b.pendingSize_ &&
         std::memcmp(a.lanes_, b.lanes_, sizeof a.lanes_) == 0 &&
         std::memcmp(a.pending_, b.pending_, a.pendingSize_) == 0;
}

}  // namespace zim
