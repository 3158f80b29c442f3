// SPDX-License-Identifier: MIT

#include "common/sort_compact_store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/byte_words.h"
#include "common/sort_radix.h"

namespace zim {

namespace {

constexpr std::size_t kFirstEntries = 1024;
// The table grows in whole pages (512 entries are 3 pages), so that a
// mapped table holds no more than it asked for.
constexpr std::size_t kEntriesPerGrain = 512;
constexpr std::size_t kSmallSpread = 32;

bool compactLess(const CompactStore::Entry& a, const CompactStore::Entry& b) {
  if (a.word[0] != b.word[0]) return a.word[0] < b.word[0];
  if (a.word[1] != b.word[1]) return a.word[1] < b.word[1];
  return a.word[2] < b.word[2];
}

// Byte `i` of a word that holds byte `i` of the record.
unsigned byteOf(std::uint64_t word, std::size_t i) {
  return static_cast<unsigned>(word >> (56 - 8 * (i % 8))) & 0xFF;
}

// One pass over the `count` entries counts their byte at `index` into
// `sizes` and finds which bits differ anywhere. True when that byte tells
// them apart; otherwise `index` moves on to the first byte at which any
// two differ (or to `stop`), so bytes equal in every entry are passed over
// at once, and the result is false.
bool countByteAt(const CompactStore::Entry* entries, std::size_t count,
                 std::size_t& index, std::size_t stop,
                 std::size_t (&sizes)[256]) {
  std::fill(sizes, sizes + 256, std::size_t{0});
  std::uint64_t differ[3] = {0, 0, 0};
  const CompactStore::Entry first = entries[0];
  const std::size_t word = index / 8;
  for (std::size_t i = 0; i < count; ++i) {
    const CompactStore::Entry& e = entries[i];
    ++sizes[byteOf(e.word[word], index)];
    differ[0] |= e.word[0] ^ first.word[0];
    differ[1] |= e.word[1] ^ first.word[1];
    differ[2] |= e.word[2] ^ first.word[2];
  }
  if (sizes[byteOf(first.word[word], index)] != count) return true;
  std::size_t next = stop;
  for (std::size_t w = index / 8; w < 3 && next == stop; ++w) {
    if (differ[w] != 0) {
      next = 8 * w + static_cast<std::size_t>(std::countl_zero(differ[w])) / 8;
    }
  }
  index = std::max(index + 1, std::min(next, stop));
  return false;
}

// Orders the `count` entries at `from`, using the same number at `to` as
// room: a radix sort that moves every entry from one table to the other
// per byte, in table order, so that no data-dependent branch is taken.
// `index` is the first byte not known to be equal in all entries, `stop`
// the record's length. The ordered entries end in the table that `home`
// names: `from` when home is true, else `to`.
void spreadSort(CompactStore::Entry* from, CompactStore::Entry* to,
                std::size_t count, std::size_t index, std::size_t stop,
                bool home) {
  std::size_t sizes[256];
  while (count > kSmallSpread && index < stop) {
    if (countByteAt(from, count, index, stop, sizes)) break;
  }
  if (count <= kSmallSpread) {
    for (std::size_t i = 1; i < count; ++i) {
      CompactStore::Entry moving = from[i];
      std::size_t j = i;
      for (; j > 0 && compactLess(moving, from[j - 1]); --j) {
        from[j] = from[j - 1];
      }
      from[j] = moving;
    }
  }
  // Equal in every byte from `index` on: identical records.
  if (count <= kSmallSpread || index >= stop) {
    if (!home) std::copy(from, from + count, to);
    return;
  }
  std::size_t next[256];
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += sizes[b];
  }
  const std::size_t word = index / 8;
  for (std::size_t i = 0; i < count; ++i) {
    to[next[byteOf(from[i].word[word], index)]++] = from[i];
  }
  at = 0;
  for (int b = 0; b < 256; ++b) {
    if (sizes[b] == 1 && home) {
      from[at] = to[at];
    } else if (sizes[b] > 1) {
      spreadSort(to + at, from + at, sizes[b], index + 1, stop, !home);
    }
    at += sizes[b];
  }
}

// Orders the `count` entries at `begin` from byte `index` on. A part of
// more than `most` entries is split in place, by its first byte that is
// not the same in all of them, into buckets that are ordered the same
// way; a part of `most` or fewer is spread through `spare`, which has room
// for `most` entries. So the spare table is a fraction of the table.
void partitionSort(CompactStore::Entry* begin, std::size_t count,
                   std::size_t index, std::size_t stop,
                   CompactStore::Entry* spare, std::size_t most) {
  if (count <= most) {
    spreadSort(begin, spare, count, index, stop, true);
    return;
  }
  std::size_t sizes[256];
  for (;;) {
    if (index >= stop) return;  // identical records
    if (countByteAt(begin, count, index, stop, sizes)) break;
  }
  CompactStore::Entry* next[256];
  CompactStore::Entry* last[256];
  CompactStore::Entry* at = begin;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += sizes[b];
    last[b] = at;
  }
  const std::size_t word = index / 8;
  for (int b = 0; b < 256; ++b) {
    while (next[b] != last[b]) {
      CompactStore::Entry moving = *next[b];
      unsigned home = byteOf(moving.word[word], index);
      while (home != static_cast<unsigned>(b)) {
        std::swap(moving, *next[home]++);
        home = byteOf(moving.word[word], index);
      }
      *next[b]++ = moving;
    }
  }
  at = begin;
  for (int b = 0; b < 256; ++b) {
    if (sizes[b] > 1) partitionSort(at, sizes[b], index + 1, stop, spare, most);
    at += sizes[b];
  }
}

}  // namespace

bool CompactStore::add(const char* record, std::uint16_t) {
  if ((count_ + 1) * sizeof(Entry) > entries_.size() && !grow()) return false;
  unsigned char bytes[kMaxLength] = {};
  std::memcpy(bytes, record, length_);
  Entry& entry = entries_.as<Entry>()[count_++];
  for (int w = 0; w < 3; ++w) entry.word[w] = loadBigEndian(bytes + 8 * w);
  return true;
}

bool CompactStore::grow() {
  // The table grows by doubling, as far as the limit allows.
  std::size_t capacity = entries_.size() / sizeof(Entry);
  std::size_t room = (limit_ - entries_.size()) / sizeof(Entry);
  // When the machine cannot give that much, less will do.
  std::size_t more = std::min(std::max(capacity, kFirstEntries), room);
  for (more -= more % kEntriesPerGrain; more > 0;
       more = more / 2 - more / 2 % kEntriesPerGrain) {
    if (entries_.resize((capacity + more) * sizeof(Entry))) return true;
  }
  return false;
}

std::string_view CompactStore::read(std::size_t i, char* scratch) const {
  unsigned char bytes[kMaxLength];
  const Entry& entry = entries_.as<Entry>()[i];
  for (int w = 0; w < 3; ++w) storeBigEndian(entry.word[w], bytes + 8 * w);
  std::memcpy(scratch, bytes, length_);
  return {scratch, length_};
}

void CompactStore::order() {
  if (count_ < 2) return;
  Entry* entries = entries_.as<Entry>();
  // With room left in the limit for a spare table of an eighth of the
  // entries, the large parts are split in place and the rest spread
  // through it; else everything is ordered in place.
  const std::size_t most = std::max(count_ / 8, kSmallSpread);
  if (limit_ - entries_.size() >= most * sizeof(Entry)) {
    SortBuffer spare(platform_);
    if (spare.resize(most * sizeof(Entry))) {
      partitionSort(entries, count_, 0, length_, spare.as<Entry>(), most);
      return;
    }
  }
  // Past the record's length every byte is zero in every entry.
  radixSort(entries, entries + count_, 0, length_,
            [](const Entry& e, std::size_t index) {
              return byteOf(e.word[index / 8], index);
            },
            [](const Entry& e) { return e.word[0]; }, compactLess);
}

void CompactStore::clear() {
  entries_.release();
  count_ = 0;
}

}  // namespace zim
