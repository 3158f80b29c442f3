// RecordStore: the records of a sort held in memory. Record bytes are
// copied into large chunks one after the other; an entry per record holds
// its key prefix, where it lies and its release order. Sorting orders the
// entries by key and, for equal keys, by release order, so the sort is
// stable. The store never takes more than its limit: add refuses a record
// when neither a chunk nor the entry table may grow.

#ifndef COMMON_SORT_MEMORY_H_
#define COMMON_SORT_MEMORY_H_

#include <cstddef>
#include <cstdint>

#include "common/sort_key.h"

namespace zim {

struct MemoryEntry {
  KeyPrefix prefix;
  const char* record;
  std::uint64_t order;  // release sequence << 16 | length

  std::uint16_t length() const { return static_cast<std::uint16_t>(order); }
};

class RecordStore {
 public:
  // Chunks of `chunkSize` bytes, which holds a record of any length.
  RecordStore(const SortKey& key, std::size_t limit, std::size_t chunkSize)
      : key_(key), limit_(limit), chunkSize_(chunkSize) {}
  ~RecordStore() { clear(); }
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Copies the record in; false when the limit leaves no room for it.
  bool add(const char* record, std::uint16_t length, std::uint64_t sequence);
  void sort();

  std::size_t size() const { return count_; }
  const MemoryEntry& entry(std::size_t i) const { return entries_[i]; }

  // Frees every chunk and the entry table.
  void clear();

 private:
  bool growEntries();
  bool newChunk(std::size_t length);

  SortKey key_;
  std::size_t limit_;
  std::size_t chunkSize_;
  std::size_t held_ = 0;  // bytes of chunks and of the entry table
  MemoryEntry* entries_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  char* chunks_ = nullptr;  // each chunk starts with the previous one's address
  char* free_ = nullptr;
  std::size_t freeLength_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_MEMORY_H_
