#include "common/sort_memory.h"

#include <algorithm>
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

// Byte `index` (0 the first) of an entry's key prefix.
unsigned prefixByte(const MemoryEntry& e, std::size_t index) {
  std::uint64_t word = index < 8 ? e.prefix.high : e.prefix.low;
  return static_cast<unsigned>(word >> (56 - 8 * (index % 8))) & 0xFF;
}

// Orders entries by key, then release order. Entries are first spread in
// place into buckets by the prefix bytes from `index` on (a radix sort),
// and buckets that are small or whose prefixes are all equal are left to a
// comparison sort, which also decides the order of equal keys.
template <typename Less>
void radixSort(MemoryEntry* begin, MemoryEntry* end, std::size_t index,
               const Less& less) {
  std::size_t count = static_cast<std::size_t>(end - begin);
  if (count <= kSmallBucket || index == SortKey::kPrefixLength) {
    std::sort(begin, end, less);
    return;
  }
  std::size_t sizes[256] = {};
  for (MemoryEntry* e = begin; e != end; ++e) ++sizes[prefixByte(*e, index)];
  if (sizes[prefixByte(*begin, index)] == count) {
    radixSort(begin, end, index + 1, less);
    return;
  }
  MemoryEntry* next[256];
  MemoryEntry* stop[256];
  MemoryEntry* at = begin;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += sizes[b];
    stop[b] = at;
  }
  for (int b = 0; b < 256; ++b) {
    while (next[b] != stop[b]) {
      MemoryEntry moving = *next[b];
      unsigned home = prefixByte(moving, index);
      while (home != static_cast<unsigned>(b)) {
        std::swap(moving, *next[home]++);
        home = prefixByte(moving, index);
      }
      *next[b]++ = moving;
    }
  }
  at = begin;
  for (int b = 0; b < 256; ++b) {
    if (sizes[b] > 1) radixSort(at, at + sizes[b], index + 1, less);
    at += sizes[b];
  }
}

}  // namespace

void RecordStore::sort() {
  const SortKey key = key_;
  if (count_ == 0) return;
  if (key.hasRest()) {
    radixSort(entries_, entries_ + count_, 0,
              [key](const MemoryEntry& a, const MemoryEntry& b) {
                int c = key.compare(a.prefix, a.record, b.prefix, b.record);
                return c != 0 ? c < 0 : a.order < b.order;
              });
  } else {
    radixSort(entries_, entries_ + count_, 0,
              [](const MemoryEntry& a, const MemoryEntry& b) {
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

}  // namespace zim
