// SPDX-License-Identifier: MIT
// SortKey: the key of a sort, one run of bytes at a fixed offset of every
// record, compared as unsigned bytes, ascending. The first 16 bytes of a
// key are also loaded into a KeyPrefix of two big-endian words, so that
// most comparisons are two integer compares that never touch the record;
// only keys longer than 16 bytes compare their rest with memcmp.
//
// SortError: how an operation inside the sort went wrong. The SortFile
// turns it into the fatal report of the run.

#ifndef COMMON_SORT_KEY_H_
#define COMMON_SORT_KEY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_words.h"

namespace zim {

enum class SortError { kNone, kNoMemory, kCapacity, kCreate, kWrite, kRead };

struct KeyPrefix {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

// -1, 0 or 1 as a is below, equal to or above b.
inline int comparePrefix(const KeyPrefix& a, const KeyPrefix& b) {
  if (a.high != b.high) return a.high < b.high ? -1 : 1;
  if (a.low != b.low) return a.low < b.low ? -1 : 1;
  return 0;
}

class SortKey {
 public:
  static constexpr std::size_t kPrefixLength = 16;

  SortKey() = default;
  SortKey(std::size_t offset, std::size_t length)
      : offset_(offset), length_(length) {}

  std::size_t offset() const { return offset_; }
  std::size_t length() const { return length_; }
  // Every record is at least this long when it is sorted.
  std::size_t span() const { return offset_ + length_; }

  KeyPrefix prefix(const char* record) const {
    unsigned char bytes[kPrefixLength] = {};
    std::memcpy(bytes, record + offset_,
                length_ < kPrefixLength ? length_ : kPrefixLength);
    return {loadBigEndian(bytes), loadBigEndian(bytes + 8)};
  }

  // The whole key of two records whose prefixes are already loaded; the
  // bytes after the prefix compare as memcmp does.
  int compare(const KeyPrefix& pa, const char* a, const KeyPrefix& pb,
              const char* b) const {
    int c = comparePrefix(pa, pb);
    if (c != 0 || length_ <= kPrefixLength) return c;
    std::size_t skip = offset_ + kPrefixLength;
    return std::memcmp(a + skip, b + skip, length_ - kPrefixLength);
  }

 private:
  std::size_t offset_ = 0;
  std::size_t length_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_KEY_H_
