// RecordStore: the records of a sort held in memory. Record bytes are
// copied into large chunks one after the other; an entry per record holds
// its key prefix, where it lies and its release order. Sorting orders the
// entries by key and, for equal keys, by release order, so the sort is
// stable. The store never takes more than its limit: add refuses a record
// when neither a chunk nor the entry table may grow.
//
// CompactStore: the records held in memory of a sort whose key is the
// whole record and whose records are all of one small length (at most
// kMaxLength bytes). Each record is kept inline as three big-endian words,
// 24 bytes and nothing else, so that sorting and taking the records back
// in order walk one array from end to end. Records with equal keys are
// equal in every byte, so their order cannot show. Sorting takes a spare
// table of the same size when the limit leaves room for it, and orders in
// place otherwise. Like RecordStore it never takes more than its limit.

#ifndef COMMON_SORT_MEMORY_H_
#define COMMON_SORT_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/byte_words.h"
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

class CompactStore {
 public:
  static constexpr std::size_t kMaxLength = 24;

  // Holds records of exactly `length` bytes (1 to kMaxLength).
  CompactStore(std::size_t length, std::size_t limit)
      : length_(length), limit_(limit) {}
  ~CompactStore() { clear(); }
  CompactStore(const CompactStore&) = delete;
  CompactStore& operator=(const CompactStore&) = delete;

  // Whether a sort of records up to `maxLength` bytes under `key` can be
  // held in a CompactStore: every record, filled to the key span, then has
  // exactly maxLength bytes, all of them key.
  static bool fits(const SortKey& key, std::size_t maxLength) {
    return key.offset() == 0 && key.length() == maxLength &&
           maxLength <= kMaxLength;
  }

  // Copies the record (of the store's length) in; false when the limit
  // leaves no room for it.
  bool add(const char* record) {
    if (count_ == capacity_ && !grow()) return false;
    Entry& entry = entries_[count_++];
    unsigned char bytes[kMaxLength] = {};
    std::memcpy(bytes, record, length_);
    for (int w = 0; w < 3; ++w) entry.word[w] = loadBigEndian(bytes + 8 * w);
    return true;
  }
  void sort();

  std::size_t size() const { return count_; }
  std::size_t length() const { return length_; }
  // Writes the bytes of record `i` (the store's length) to `out`.
  void copyOut(std::size_t i, char* out) const {
    unsigned char bytes[kMaxLength];
    for (int w = 0; w < 3; ++w) storeBigEndian(entries_[i].word[w], bytes + 8 * w);
    std::memcpy(out, bytes, length_);
  }

  // Frees the record table.
  void clear();

  struct Entry {
    std::uint64_t word[3];  // the record's bytes, big-endian, zero-filled
  };

 private:
  bool grow();

  std::size_t length_;
  std::size_t limit_;
  Entry* entries_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_MEMORY_H_
