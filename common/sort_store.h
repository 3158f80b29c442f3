// SPDX-License-Identifier: MIT
// SortStore: the records of a sort while they are held in memory. A store
// takes records up to a limit of bytes, orders them by the sort's key
// (records with equal keys in the order they came) and gives them back in
// that order. It never takes more than its limit: add refuses a record the
// limit, or the machine, leaves no room for, and the sort then spills.
//
// Two stores: RecordStore (sort_record_store.h) holds records of any
// length; CompactStore (sort_compact_store.h) the records of one small
// length whose key is the whole record, as the two reports sort them.

#ifndef COMMON_SORT_STORE_H_
#define COMMON_SORT_STORE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zim {

class SortStore {
 public:
  virtual ~SortStore() = default;

  // Copies the record in; false when there is no room for it.
  virtual bool add(const char* record, std::uint16_t length) = 0;
  // add for each of `count` records of `length` bytes one after the other
  // from `records`, until one is refused; the records copied in.
  virtual std::size_t addRecords(const char* records, std::size_t count,
                                 std::uint16_t length) {
    std::size_t i = 0;
    while (i < count && add(records + i * length, length)) ++i;
    return i;
  }
  // Orders the records held; read then gives them in key order.
  virtual void order() = 0;
  virtual std::size_t size() const = 0;
  // Record `i` of the order. Its bytes lie in the store or in `scratch`,
  // which has room for the longest record.
  virtual std::string_view read(std::size_t i, char* scratch) const = 0;

  // A record as two pieces that are its bytes one after the other: the
  // head in `scratch`, the tail where it lies in the store, valid until
  // the store changes.
  struct Pieces {
    std::string_view head;
    std::string_view tail;
  };
  // Record `i` of the order in pieces, read in order as read() is; a
  // store that keeps its records whole may give the whole as the head.
  virtual Pieces readPieces(std::size_t i, char* scratch) const {
    return {read(i, scratch), {}};
  }
  // The memory the store holds now.
  virtual std::size_t bytesUsed() const = 0;
  // Drops every record and keeps the memory for the next ones.
  virtual void dropRecords() = 0;
  // Drops every record and frees the memory.
  virtual void clear() = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_STORE_H_
