// SPDX-License-Identifier: MIT
// RecordStore: the SortStore for records of any length. The bytes of the
// records lie one after the other in one arena, in the order they came,
// without their first eight key bytes, which are kept once elsewhere. The
// order is by key and, for equal keys, by place in the arena, that is by
// release order: the sort is stable.
//
// Records most often come as whole groups already in key order (a group's
// lines under one key, or with ascending numbers). While they do, the
// store keeps segments: stretches of records in release order that share
// their first eight key bytes and ascend, each record in the arena behind
// its 2-byte length, the eight bytes once in the segment. Ordering sorts
// the segments alone when each then lies wholly after the one before,
// and reading walks them.
//
// Otherwise (too many segments for the records, or segments that
// overlap) every record gets a 16-byte entry in a table, with its first
// eight key bytes as a big-endian word and where it lies and how long it
// is, and ordering sorts the entries by a radix sort, through a spare
// table of entries when the limit leaves room for it. The table is
// reserved as the records come, so that turning to entries never needs
// memory the store has not got; only the entries it fills take memory.
// The arena, the table and the segments grow by doubling within the
// limit; the table never takes more than half of the room left.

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
  // Bytes of a key kept in the entry or the segment.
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
  // The head is the bytes before the key and the key bytes kept apart,
  // the tail the rest of the record, in the arena.
  Pieces readPieces(std::size_t i, char* scratch) const override;
  std::size_t bytesUsed() const override {
    return entries_.size() + arena_.size() + segments_.size();
  }
  void dropRecords() override {
    count_ = 0;
    used_ = 0;
    segmentCount_ = 0;
    segmented_ = true;
  }
  void clear() override;

 private:
  // Records [first, first + count) of the release order, the first's
  // length at arena offset `firstAt`, the last's at `lastAt`; after
  // ordering, records [at, at + count) of the key order.
  struct Segment {
    std::uint64_t prefix;
    std::size_t firstAt;
    std::size_t lastAt;
    std::size_t count;
    std::size_t at;
  };

  bool growEntries();
  bool growArena(std::size_t needed);
  // Room for one segment more; false when the limit or the machine has
  // none, or when there are too many segments for the records.
  bool growSegments();
  // The records held so far get their entries, and the segments go.
  void fillEntries();
  // The key bytes after the first eight of the record whose length lies
  // at arena offset `at`, in the arena.
  const char* restAt(std::size_t at) const;
  // Orders the segments; false when two of them overlap.
  bool orderSegments();
  void orderEntries();
  // Where record `i` of the order lies: its bytes without the key bytes
  // kept apart, their length and those key bytes.
  struct Place {
    const char* body;
    std::size_t length;
    std::uint64_t prefix;
  };
  Place locate(std::size_t i) const;
  // The record at `place` in pieces, its head in `scratch`.
  Pieces piecesOf(const Place& place, char* scratch) const;

  SortKey key_;
  std::size_t limit_;
  std::size_t cut_;  // key bytes kept in the entry, not in the arena
  Platform* platform_;
  SortBuffer entries_;
  std::size_t count_ = 0;
  SortBuffer arena_;
  std::size_t used_ = 0;  // arena bytes holding records
  bool segmented_ = true;  // the records are held as segments
  SortBuffer segments_;
  std::size_t segmentCount_ = 0;
  // Where reading stands: the segment, the next record of the order and
  // the arena offset of its length.
  mutable std::size_t cursor_ = 0;
  mutable std::size_t cursorIndex_ = 0;
  mutable std::size_t cursorAt_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_RECORD_STORE_H_
