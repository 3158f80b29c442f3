// RecordStore: the SortStore for records of any length. The bytes of the
// records lie one after the other in one arena, in the order they came;
// a table of 16-byte entries, one per record, holds the first eight key
// bytes as a big-endian word and where the record lies and how long it
// is. A key's first eight bytes are kept in the entry only, never in the
// arena, so that no byte is held twice. The order is by key and, for equal
// keys, by place in the arena, that is by release order: the sort is
// stable. Both the arena and the table grow by doubling within the limit;
// the table never takes more than half of the room left.
//
// Records often come as whole groups already in key order (a group's
// lines under one key, or with ascending numbers). Ordering first looks
// for such segments: stretches of entries in release order that share
// their first eight key bytes and ascend. When there are few of them and
// their order puts each one wholly after the one before, only the
// segments are ordered, and reading walks them; the entries stay where
// they are. Otherwise the entries are ordered by a radix sort, through a
// spare table of entries when the limit leaves room for it.

#ifndef COMMON_SORT_RECORD_STORE_H_
#define COMMON_SORT_RECORD_STORE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/sort_buffer.h"
#include "common/sort_key.h"
#include "common/sort_store.h"

namespace zim {

class RecordStore : public SortStore {
 public:
  // Bytes of a key kept in the entry.
  static constexpr std::size_t kEntryKeyBytes = 8;

  struct Entry {
    std::uint64_t prefix;  // the first key bytes, big-endian, zero-filled
    std::uint64_t place;   // arena offset << 16 | record length
  };
  static_assert(sizeof(Entry) == 16);

  // With a platform the tables are its mappings (see SortBuffer).
  RecordStore(const SortKey& key, std::size_t limit,
              Platform* platform = nullptr)
      : key_(key),
        limit_(limit),
        cut_(key.length() < kEntryKeyBytes ? key.length() : kEntryKeyBytes),
        platform_(platform),
        entries_(platform),
        arena_(platform) {}

  bool add(const char* record, std::uint16_t length) override;
  void order() override;
  std::size_t size() const override { return count_; }
  std::string_view read(std::size_t i, char* scratch) const override;
  std::size_t bytesUsed() const override {
    return entries_.size() + arena_.size() + segments_.size();
  }
  void dropRecords() override {
    count_ = 0;
    used_ = 0;
    segments_.release();
    segmentCount_ = 0;
  }
  void clear() override;

 private:
  // Entries [first, first + count) of the table, the segment's records,
  // are records [at, at + count) of the order.
  struct Segment {
    std::size_t first;
    std::size_t count;
    std::size_t at;
  };

  bool growEntries();
  bool growArena(std::size_t needed);
  // Orders the store by its segments when that is enough; false, and
  // nothing changed, when the entries have to be sorted.
  template <typename Less>
  bool orderSegments(const Less& less);
  // The table index of record `i` of the order.
  std::size_t entryOf(std::size_t i) const;

  SortKey key_;
  std::size_t limit_;
  std::size_t cut_;  // key bytes kept in the entry, not in the arena
  Platform* platform_;
  SortBuffer entries_;
  std::size_t count_ = 0;
  SortBuffer arena_;
  std::size_t used_ = 0;  // arena bytes holding records
  SortBuffer segments_;   // the segments in key order, when ordered so
  std::size_t segmentCount_ = 0;
  mutable std::size_t cursor_ = 0;  // the segment read last
};

}  // namespace zim

#endif  // COMMON_SORT_RECORD_STORE_H_
