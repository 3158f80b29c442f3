// SPDX-License-Identifier: MIT
// KeyIndex: the index of a KeyedFile in memory. It maps each key, a run of
// bytes of one fixed length, to the slot of its record, and tells the
// keys' order as unsigned bytes.
//
// Lookups go through a hash table (open addressing), so adding and finding
// a key cost O(1); the order is a sorted list of the slots, made again
// when a key has been added since it was last needed, so a scan costs
// O(1) a step. Memory: the key bytes, four to eight bytes of table and
// eight bytes of order per key. Nothing here throws: a lack of memory is
// an answer (false, or kNoMemory), which the KeyedFile reports.

#ifndef COMMON_KEY_INDEX_H_
#define COMMON_KEY_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zim {

class KeyIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  explicit KeyIndex(std::size_t keyLength) : keyLength_(keyLength) {}

  std::uint32_t size() const { return size_; }
  void clear();

  enum class Added { kAdded, kPresent, kNoMemory };
  // Adds `key` for the next slot, size(); a key present keeps its slot.
  Added add(std::string_view key);
  // The slot of `key`, or kNone.
  std::uint32_t find(std::string_view key) const;
  std::string_view keyOf(std::uint32_t slot) const {
    return {keys_.get() + slot * keyLength_, keyLength_};
  }

  // Makes the order current; false when there is no memory for it.
  bool order();
  // With the order current: the slot of the key at `rank` (0 the lowest),
  // and the rank of the key of `slot`.
  std::uint32_t slotAt(std::uint32_t rank) const { return sorted_[rank]; }
  std::uint32_t rankOf(std::uint32_t slot) const { return rank_[slot]; }

 private:
  std::uint64_t hash(std::string_view key) const;
  bool growKeys();
  bool growTable();
  void place(std::uint32_t slot);

  std::size_t keyLength_;
  std::uint32_t size_ = 0;
  std::unique_ptr<char[]> keys_;          // key of each slot
  std::size_t keyCapacity_ = 0;           // slots keys_ has room for
  std::unique_ptr<std::uint32_t[]> table_;  // slot + 1, or 0 for empty
  std::size_t tableSize_ = 0;             // a power of two, or 0
  std::unique_ptr<std::uint32_t[]> sorted_;
  std::unique_ptr<std::uint32_t[]> rank_;
  std::uint32_t ordered_ = 0;  // keys the order covers; current if size_
};

}  // namespace zim

#endif  // COMMON_KEY_INDEX_H_
