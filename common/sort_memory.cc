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

void RecordStore::sort() {
  const SortKey key = key_;
  if (key.hasRest()) {
    std::sort(entries_, entries_ + count_,
              [key](const MemoryEntry& a, const MemoryEntry& b) {
                int c = key.compare(a.prefix, a.record, b.prefix, b.record);
                return c != 0 ? c < 0 : a.order < b.order;
              });
  } else {
    std::sort(entries_, entries_ + count_,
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
