#include "common/sort_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace zim {

namespace {

constexpr std::size_t kChunkHeader = sizeof(char*);
constexpr std::size_t kFirstEntries = 1024;

}  // namespace

bool RecordStore::add(const char* record, std::uint16_t length,
                      std::uint64_t sequence) {
  if (count_ == capacity_ && !growEntries()) return false;
  if (freeLength_ < length && !newChunk(length)) return false;
  std::memcpy(free_, record, length);
  entries_[count_++] = MemoryEntry{key_.prefix(free_), free_,
                                   sequence << 16 | length};
  free_ += length;
  freeLength_ -= length;
  return true;
}

bool RecordStore::growEntries() {
  // The table grows by doubling, but takes at most half of the room left,
  // so that chunks for the records' bytes can still come.
  std::size_t room = (limit_ - held_) / 2 / sizeof(MemoryEntry);
  std::size_t more = std::min(std::max(capacity_, kFirstEntries), room);
  if (more == 0) return false;
  std::size_t capacity = capacity_ + more;
  void* grown = std::realloc(entries_, capacity * sizeof(MemoryEntry));
  if (grown == nullptr) return false;
  entries_ = static_cast<MemoryEntry*>(grown);
  held_ += more * sizeof(MemoryEntry);
  capacity_ = capacity;
  return true;
}

bool RecordStore::newChunk(std::size_t length) {
  std::size_t size = std::min(chunkSize_, limit_ - held_);
  if (size < kChunkHeader + length) return false;
  char* chunk = static_cast<char*>(std::malloc(size));
  if (chunk == nullptr) return false;
  std::memcpy(chunk, &chunks_, kChunkHeader);
  chunks_ = chunk;
  held_ += size;
  free_ = chunk + kChunkHeader;
  freeLength_ = size - kChunkHeader;
  return true;
}

namespace {

constexpr std::size_t kSmallBucket = 64;
constexpr std::size_t kSmallSpread = 32;

// Byte `index` (0 the first) of an entry's key prefix.
constexpr auto prefixByte = [](const MemoryEntry& e, std::size_t index) {
  std::uint64_t word = index < 8 ? e.prefix.high : e.prefix.low;
  return static_cast<unsigned>(word >> (56 - 8 * (index % 8))) & 0xFF;
};

// Byte `index` (0 the first) of a compact record.
constexpr auto compactByte = [](const CompactStore::Entry& e,
                                std::size_t index) {
  return static_cast<unsigned>(e.word[index / 8] >> (56 - 8 * (index % 8))) &
         0xFF;
};

// Orders entries by `less`. Entries are first spread in place into buckets
// by the bytes that `byteOf` gives from `index` on up to `stop` (a radix
// sort), and buckets that are small or whose bytes are all equal up to
// `stop` are left to a comparison sort, which also decides the order of
// equal bytes.
template <typename Entry, typename ByteOf, typename Less>
void radixSort(Entry* begin, Entry* end, std::size_t index, std::size_t stop,
               const ByteOf& byteOf, const Less& less) {
  std::size_t count = static_cast<std::size_t>(end - begin);
  std::size_t sizes[256];
  for (;; ++index) {
    if (count <= kSmallBucket || index == stop) {
      std::sort(begin, end, less);
      return;
    }
    std::fill(sizes, sizes + 256, std::size_t{0});
    for (Entry* e = begin; e != end; ++e) ++sizes[byteOf(*e, index)];
    if (sizes[byteOf(*begin, index)] != count) break;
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
      radixSort(at, at + sizes[b], index + 1, stop, byteOf, less);
    }
    at += sizes[b];
  }
}

bool compactLess(const CompactStore::Entry& a, const CompactStore::Entry& b) {
  if (a.word[0] != b.word[0]) return a.word[0] < b.word[0];
  if (a.word[1] != b.word[1]) return a.word[1] < b.word[1];
  return a.word[2] < b.word[2];
}

// Orders the `count` entries at `from` stably, using the same number at
// `to` as room: a radix sort that moves every entry from one table to the
// other per byte, in table order, so that entries keep their order within
// each bucket and no data-dependent branch is taken. `Traits` gives an
// entry's leading key bytes as three big-endian words (`words`), the
// strict key order (`less`) and the ordering of entries whose words are
// all equal (`sortAfter`). `index` is the first byte not known to be equal
// in all entries, `stop` the number of bytes the words hold. The ordered
// entries end in the table that `home` names: `from` when home is true,
// else `to`.
template <typename Entry, typename Traits>
void spreadSort(Entry* from, Entry* to, std::size_t count, std::size_t index,
                std::size_t stop, bool home, const Traits& traits) {
  // Byte `i` of a word that holds byte `index` of the key.
  auto byteOf = [](std::uint64_t word, std::size_t i) {
    return static_cast<unsigned>(word >> (56 - 8 * (i % 8))) & 0xFF;
  };
  std::size_t sizes[256];
  while (count > kSmallSpread && index < stop) {
    // One pass counts the byte at `index` and finds which bits differ
    // anywhere, so that bytes equal in every entry are passed over at once.
    std::fill(sizes, sizes + 256, std::size_t{0});
    std::uint64_t differ[3] = {0, 0, 0};
    const auto first = traits.words(from[0]);
    const std::size_t word = index / 8;
    for (std::size_t i = 0; i < count; ++i) {
      const auto w = traits.words(from[i]);
      ++sizes[byteOf(w[word], index)];
      differ[0] |= w[0] ^ first[0];
      differ[1] |= w[1] ^ first[1];
      differ[2] |= w[2] ^ first[2];
    }
    if (sizes[byteOf(first[word], index)] != count) break;
    std::size_t next = stop;
    for (std::size_t w = index / 8; w < 3 && next == stop; ++w) {
      if (differ[w] != 0) {
        next = 8 * w +
               static_cast<std::size_t>(std::countl_zero(differ[w])) / 8;
      }
    }
    index = std::min(next, stop);
  }
  if (count <= kSmallSpread) {
    // Insertion, which keeps the order of equal keys.
    for (std::size_t i = 1; i < count; ++i) {
      Entry moving = from[i];
      std::size_t j = i;
      for (; j > 0 && traits.less(moving, from[j - 1]); --j) {
        from[j] = from[j - 1];
      }
      from[j] = moving;
    }
  } else if (index >= stop) {
    // Equal in every byte the words hold: the rest of the key decides.
    traits.sortAfter(from, from + count);
  }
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
    to[next[byteOf(traits.words(from[i])[word], index)]++] = from[i];
  }
  at = 0;
  for (int b = 0; b < 256; ++b) {
    if (sizes[b] == 1 && home) {
      from[at] = to[at];
    } else if (sizes[b] > 1) {
      spreadSort(to + at, from + at, sizes[b], index + 1, stop, !home, traits);
    }
    at += sizes[b];
  }
}

// The entries of a CompactStore: the whole record in three words.
struct CompactTraits {
  std::array<std::uint64_t, 3> words(const CompactStore::Entry& e) const {
    return {e.word[0], e.word[1], e.word[2]};
  }
  bool less(const CompactStore::Entry& a, const CompactStore::Entry& b) const {
    return compactLess(a, b);
  }
  // Equal in every byte: identical records.
  void sortAfter(CompactStore::Entry*, CompactStore::Entry*) const {}
};

}  // namespace

void RecordStore::sort() {
  const SortKey key = key_;
  if (count_ == 0) return;
  if (key.hasRest()) {
    radixSort(entries_, entries_ + count_, 0, SortKey::kPrefixLength,
              prefixByte, [key](const MemoryEntry& a, const MemoryEntry& b) {
                int c = key.compare(a.prefix, a.record, b.prefix, b.record);
                return c != 0 ? c < 0 : a.order < b.order;
              });
  } else {
    radixSort(entries_, entries_ + count_, 0, SortKey::kPrefixLength,
              prefixByte, [](const MemoryEntry& a, const MemoryEntry& b) {
                if (a.prefix.high != b.prefix.high) {
                  return a.prefix.high < b.prefix.high;
                }
                if (a.prefix.low != b.prefix.low) {
                  return a.prefix.low < b.prefix.low;
                }
                return a.order < b.order;
              });
  }
}

void RecordStore::clear() {
  while (chunks_ != nullptr) {
    char* previous;
    std::memcpy(&previous, chunks_, kChunkHeader);
    std::free(chunks_);
    chunks_ = previous;
  }
  std::free(entries_);
  entries_ = nullptr;
  count_ = capacity_ = 0;
  held_ = 0;
  free_ = nullptr;
  freeLength_ = 0;
}

bool CompactStore::grow() {
  // The table grows by doubling, as far as the limit allows.
  std::size_t room = (limit_ - capacity_ * sizeof(Entry)) / sizeof(Entry);
  std::size_t more = std::min(std::max(capacity_, kFirstEntries), room);
  if (more == 0) return false;
  std::size_t capacity = capacity_ + more;
  void* grown = std::realloc(entries_, capacity * sizeof(Entry));
  if (grown == nullptr) return false;
  entries_ = static_cast<Entry*>(grown);
  capacity_ = capacity;
  return true;
}

void CompactStore::sort() {
  if (count_ == 0) return;
  // With room left in the limit for a spare table the entries are spread
  // between the two; else they are ordered in place.
  if (limit_ - capacity_ * sizeof(Entry) >= count_ * sizeof(Entry)) {
    auto* spare = static_cast<Entry*>(std::malloc(count_ * sizeof(Entry)));
    if (spare != nullptr) {
      spreadSort(entries_, spare, count_, 0, length_, true, CompactTraits{});
      std::free(spare);
      return;
    }
  }
  // Past the record's length every byte is zero in every entry.
  radixSort(entries_, entries_ + count_, 0, length_, compactByte, compactLess);
}

void CompactStore::clear() {
  std::free(entries_);
  entries_ = nullptr;
  count_ = capacity_ = 0;
}

}  // namespace zim
