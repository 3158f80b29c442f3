// SPDX-License-Identifier: MIT
// The in-memory order of a sort's store: a radix sort over the leading key
// bytes of table entries, which leaves to a comparison sort the buckets
// that are small or whose leading bytes are all equal. Records come in
// release order, and in the programs' sorts that often means a bucket is
// already in key order: such a bucket is seen in one pass of comparisons
// and left as it is.
//
// spreadSort moves the entries between the table and a spare one of the
// same size, keeping the order of the entries within each bucket, so that
// what came in order stays in order; radixSort works in place, without a
// spare table, and so mixes the entries of a bucket.

#ifndef COMMON_SORT_RADIX_H_
#define COMMON_SORT_RADIX_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace zim {

inline constexpr std::size_t kRadixSmallBucket = 64;

// One pass over the `count` entries at `entries` counts their byte at
// `index` (by `byteOf(entry, index)`) into `sizes`. True when that byte
// tells them apart; otherwise `index` moves on to the first of the eight
// bytes of `leading(entry)` (the first eight of the order, as a big-endian
// word) at which any two entries differ, or past them, and the result is
// false: bytes equal in every entry are passed over in one pass.
//
// This is the counting step of radixSort and spreadSort; a store whose
// entries hold more leading bytes in words of their own passes its own
// step of the same contract to spreadSortBy.
template <typename Entry, typename ByteOf, typename Leading>
bool countLeadingByte(const Entry* entries, std::size_t count,
                      std::size_t& index, std::size_t (&sizes)[256],
                      const ByteOf& byteOf, const Leading& leading) {
  std::fill(sizes, sizes + 256, std::size_t{0});
  const std::uint64_t first = leading(entries[0]);
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ++sizes[byteOf(entries[i], index)];
    differ |= leading(entries[i]) ^ first;
  }
  if (sizes[byteOf(entries[0], index)] != count) return true;
  std::size_t next = index + 1;
  if (index < 8) {
    next = differ == 0 ? 8
                       : static_cast<std::size_t>(std::countl_zero(differ)) / 8;
    next = std::max(next, index + 1);
  }
  index = next;
  return false;
}

// Orders [begin, end) by `less`, a strict order that decides every pair
// (so the result is unique). The bytes that `byteOf(entry, index)` gives
// for index `index` up to `stop` are the leading bytes of that order, and
// `leading(entry)` gives the first eight of them as a big-endian word, so
// that bytes equal in every entry are passed over in one pass.
//
// A bucket whose leading bytes are equal up to `stop` is left to
// `ties(begin, end)`, which orders it by the rest of `less`.
template <typename Entry, typename ByteOf, typename Leading, typename Less,
          typename Ties>
void radixSort(Entry* begin, Entry* end, std::size_t index, std::size_t stop,
               const ByteOf& byteOf, const Leading& leading, const Less& less,
               const Ties& ties) {
  std::size_t count = static_cast<std::size_t>(end - begin);
  if (std::is_sorted(begin, end, less)) return;
  std::size_t sizes[256];
  for (;;) {
    if (count <= kRadixSmallBucket) {
      std::sort(begin, end, less);
      return;
    }
    if (index >= stop) {
      ties(begin, end);
      return;
    }
    if (countLeadingByte(begin, count, index, sizes, byteOf, leading)) break;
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
      radixSort(at, at + sizes[b], index + 1, stop, byteOf, leading, less,
                ties);
    }
    at += sizes[b];
  }
}

// The same, with ties left to a comparison sort.
template <typename Entry, typename ByteOf, typename Leading, typename Less>
void radixSort(Entry* begin, Entry* end, std::size_t index, std::size_t stop,
               const ByteOf& byteOf, const Leading& leading,
               const Less& less) {
  radixSort(begin, end, index, stop, byteOf, leading, less,
            [&less](Entry* b, Entry* e) { std::sort(b, e, less); });
}

inline constexpr std::size_t kSpreadSmallBucket = 32;

// Orders the `count` entries at `from` by `less` as radixSort does, using
// the `count` entries at `to` as room. The ordered entries end in `from`
// when `home` is true, else in `to`. `countByte(entries, count, index,
// sizes)` is the counting step, of countLeadingByte's contract. A bucket
// of more than a few entries whose leading bytes are equal up to `stop` is
// left to `ties(begin, end)`, which orders it by the rest of `less`.
template <typename Entry, typename ByteOf, typename CountByte, typename Less,
          typename Ties>
void spreadSortBy(Entry* from, Entry* to, std::size_t count,
                  std::size_t index, std::size_t stop, bool home,
                  const ByteOf& byteOf, const CountByte& countByte,
                  const Less& less, const Ties& ties) {
  std::size_t sizes[256];
  bool spread = false;
  while (count > kSpreadSmallBucket && index < stop) {
    if (countByte(from, count, index, sizes)) {
      spread = true;
      break;
    }
  }
  if (!spread) {
    // Few entries, or leading bytes all equal: `less` decides, on entries
    // still in the order they came.
    if (count <= kSpreadSmallBucket) {
      for (std::size_t i = 1; i < count; ++i) {
        Entry moving = from[i];
        std::size_t j = i;
        for (; j > 0 && less(moving, from[j - 1]); --j) from[j] = from[j - 1];
        from[j] = moving;
      }
    } else {
      ties(from, from + count);
    }
    if (!home) std::copy(from, from + count, to);
    return;
  }
  std::size_t next[256];
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += sizes[b];
  }
  for (std::size_t i = 0; i < count; ++i) {
    to[next[byteOf(from[i], index)]++] = from[i];
  }
  at = 0;
  for (int b = 0; b < 256; ++b) {
    if (sizes[b] == 1 && home) {
      from[at] = to[at];
    } else if (sizes[b] > 1) {
      spreadSortBy(to + at, from + at, sizes[b], index + 1, stop, !home,
                   byteOf, countByte, less, ties);
    }
    at += sizes[b];
  }
}

// spreadSort with the counting step of countLeadingByte, and ties left to
// a comparison sort where they are not in order already.
template <typename Entry, typename ByteOf, typename Leading, typename Less>
void spreadSort(Entry* from, Entry* to, std::size_t count, std::size_t index,
                std::size_t stop, bool home, const ByteOf& byteOf,
                const Leading& leading, const Less& less) {
  spreadSortBy(
      from, to, count, index, stop, home, byteOf,
      [&byteOf, &leading](const Entry* entries, std::size_t n,
                          std::size_t& at, std::size_t(&sizes)[256]) {
        return countLeadingByte(entries, n, at, sizes, byteOf, leading);
      },
      less,
      [&less](Entry* begin, Entry* end) {
        if (!std::is_sorted(begin, end, less)) std::sort(begin, end, less);
      });
}

}  // namespace zim

#endif  // COMMON_SORT_RADIX_H_
