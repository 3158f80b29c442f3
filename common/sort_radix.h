// The in-memory order of a sort's store: an in-place radix sort over the
// leading key bytes of table entries, which leaves to a comparison sort
// the buckets that are small or whose leading bytes are all equal. Records
// come in release order, and in the programs' sorts that often means a
// bucket is already in key order: such a bucket is seen in one pass of
// comparisons and left as it is.

#ifndef COMMON_SORT_RADIX_H_
#define COMMON_SORT_RADIX_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace zim {

inline constexpr std::size_t kRadixSmallBucket = 64;

// Orders [begin, end) by `less`, a strict order that decides every pair
// (so the result is unique). The bytes that `byteOf(entry, index)` gives
// for index `index` up to `stop` are the leading bytes of that order, and
// `leading(entry)` gives the first eight of them as a big-endian word, so
// that bytes equal in every entry are passed over in one pass.
template <typename Entry, typename ByteOf, typename Leading, typename Less>
void radixSort(Entry* begin, Entry* end, std::size_t index, std::size_t stop,
               const ByteOf& byteOf, const Leading& leading,
               const Less& less) {
  std::size_t count = static_cast<std::size_t>(end - begin);
  if (std::is_sorted(begin, end, less)) return;
  std::size_t sizes[256];
  for (;;) {
    if (count <= kRadixSmallBucket || index >= stop) {
      std::sort(begin, end, less);
      return;
    }
    std::fill(sizes, sizes + 256, std::size_t{0});
    const std::uint64_t first = leading(*begin);
    std::uint64_t differ = 0;
    for (Entry* e = begin; e != end; ++e) {
      ++sizes[byteOf(*e, index)];
      differ |= leading(*e) ^ first;
    }
    if (sizes[byteOf(*begin, index)] != count) break;
    // One byte for all: on to the first of the eight that differs.
    std::size_t next = index + 1;
    if (index < 8) {
      next = differ == 0 ? 8
                         : static_cast<std::size_t>(std::countl_zero(differ)) / 8;
      next = std::max(next, index + 1);
    }
    index = next;
  }
  Entry* next[256];
  Entry* last[256];
  Entry* at = begin;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += sizes[b];
    last[b] = at;
  }
  for (int b = 0; b < 256; ++b) {
    while (next[b] != last[b]) {
      Entry moving = *next[b];
      unsigned home = byteOf(moving, index);
      while (home != static_cast<unsigned>(b)) {
        std::swap(moving, *next[home]++);
        home = byteOf(moving, index);
      }
      *next[b]++ = moving;
    }
  }
  at = begin;
  for (int b = 0; b < 256; ++b) {
    if (sizes[b] > 1) {
      radixSort(at, at + sizes[b], index + 1, stop, byteOf, leading, less);
    }
    at += sizes[b];
  }
}

}  // namespace zim

#endif  // COMMON_SORT_RADIX_H_
