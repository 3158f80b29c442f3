// SPDX-License-Identifier: MIT
// CompactStore: the SortStore of a sort whose key is the whole record and
// whose records are all of one small length (at most kMaxLength bytes).
// Each record is kept inline as three big-endian words, 24 bytes and
// nothing else, so that ordering and reading back walk one array from end
// to end. Records with equal keys are equal in every byte, so their order
// cannot show. Ordering splits the table in place into parts of at most
// an eighth of it and spreads each part through a spare table of that
// size when the limit leaves room for it, and orders in place otherwise.

#ifndef COMMON_SORT_COMPACT_STORE_H_
#define COMMON_SORT_COMPACT_STORE_H_

#include <cstddef>
#include <cstdint>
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
               Platform* platform = nullptr)
      : length_(length), limit_(limit), platform_(platform),
        entries_(platform) {}

  bool add(const char* record, std::uint16_t length) override;
  void order() override;
  std::size_t size() const override { return count_; }
  std::string_view read(std::size_t i, char* scratch) const override;
  std::size_t bytesUsed() const override { return entries_.size(); }
  void dropRecords() override { count_ = 0; }
  void clear() override;

 private:
  bool grow();

  std::size_t length_;
  std::size_t limit_;
  Platform* platform_;
  SortBuffer entries_;
  std::size_t count_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_COMPACT_STORE_H_
