// SPDX-License-Identifier: MIT
// CompactStore: the SortStore of a sort whose key is the whole record and
// whose records are all of one small length (at most kMaxLength bytes).
// Each record is kept inline as three big-endian words, 24 bytes and
// nothing else, so that ordering and reading back walk one array from end
// to end. Records with equal keys are equal in every byte, so their order
// cannot show. Ordering splits the table in place into parts of at most
// an eighth of it and spreads each part through a spare table of that
// size when the limit leaves room for it, and orders in place otherwise.
// A large table counts its records' first two bytes as they are added,
// while the limit leaves room for the counts beside the table (they give
// way when the table grows), so that its first split, by those two bytes
// at once, needs no pass to count them.
//
// With a platform that gives a second thread, a large table is split on
// the caller's thread and its parts are spread on the second one, in
// table order, while the caller reads back the entries already in place:
// read(i) waits until entry i is; add, order, dropRecords, clear and the
// destructor wait for the whole order first. When a large table grows, the
// second thread also touches the pages of its new part ahead of add, so
// that the run's thread does not wait for the system to clear each page at
// its first write. A platform of one processor gives the store no thread.

#ifndef COMMON_SORT_COMPACT_STORE_H_
#define COMMON_SORT_COMPACT_STORE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/sort_buffer.h"
#include "common/sort_key.h"
#include "common/sort_store.h"

namespace zim {

class CompactStore : public SortStore {
 public:
  static constexpr std::size_t kMaxLength = 24;

  struct Entry {
    std::uint64_t word[3];  // the record's bytes, big-endian, zero-filled
  };

  // Whether a sort of records up to `maxLength` bytes under `key` can be
  // held in a CompactStore: every record, filled to the key span, then has
  // exactly maxLength bytes, all of them key.
  static bool fits(const SortKey& key, std::size_t maxLength) {
    return key.offset() == 0 && key.length() == maxLength &&
           maxLength <= kMaxLength;
  }

  // Holds records of exactly `length` bytes (1 to kMaxLength).
  // With a platform the table is its mapping (see SortBuffer).
  CompactStore(std::size_t length, std::size_t limit,
               Platform* platform = nullptr);
  ~CompactStore() override;
  CompactStore(const CompactStore&) = delete;
  CompactStore& operator=(const CompactStore&) = delete;

  bool add(const char* record, std::uint16_t length) override;
  void order() override;
  std::size_t size() const override { return count_; }
  std::string_view read(std::size_t i, char* scratch) const override;
  std::size_t bytesUsed() const override { return entries_.size(); }
  void dropRecords() override;
  void clear() override;

 private:
  // The order that goes on beside the reader.
  struct Beside;
  // The pages touched ahead of add.
  struct Ahead;

  bool grow();
  // The memory held: the table and the counts of the first two bytes.
  std::size_t held() const { return entries_.size() + pairs_.size(); }
  // Starts the counts of the entries' first two bytes, when the limit
  // leaves room for them, with the entries in the table now.
  void countPairs();
  // Splits the table and spreads its parts beside the reader; false when
  // that cannot be.
  bool orderBeside(std::size_t most);
  // Waits for the order beside the reader to end, and lets its memory go.
  void finishOrder();
  // Whether a second thread may be had.
  bool threadsAllowed() const {
    return platform_ != nullptr && platform_->processors() > 1;
  }
  // Touches the table's pages from the next entry's on, ahead of add.
  void touchAhead();
  // Waits until the entry that ends at byte `end` may be written.
  void waitAhead(std::size_t end);
  // Ends the touching ahead.
  void finishAhead();

  std::size_t length_;
  std::size_t limit_;
  Platform* platform_;
  SortBuffer entries_;
  std::size_t count_ = 0;
  // From kPairsFrom entries on, while the limit leaves room: how many
  // entries begin with each pair of bytes (counter b0 * 256 + b1), so
  // that ordering splits by those two bytes without counting them.
  SortBuffer pairs_;
  std::unique_ptr<Beside> beside_;  // while an order goes on beside
  std::unique_ptr<Ahead> ahead_;    // while pages are touched ahead
  // The table's bytes that add may write without asking ahead_.
  std::size_t writable_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_COMPACT_STORE_H_
