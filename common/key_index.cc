// SPDX-License-Identifier: MIT

#include "common/key_index.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zim {

// Keeps fixed-length keys in slot order, a probe table that leads from a key's hash to its slot,
// and two arrays that give the sorted order. add() changes the keys and the table but not the
// order, so order() must succeed before slotAt() or rankOf() is used. Emptying keeps the allocated
// arrays for reuse.
void KeyIndex::clear() {
  size_ = 0;
  ordered_ = 0;
  if (table_) std::fill_n(table_.get(), tableSize_, 0u);
}

std::uint64_t KeyIndex::hash(std::string_view key) const {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  // The cast keeps bytes from 0x80 up from being sign-extended; the shift below folds high bits
  // into the low ones that the mask keeps.
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ (h >> 29);
}

bool KeyIndex::growKeys() {
  std::size_t capacity = keyCapacity_ < 256 ? 256 : keyCapacity_ * 2;
  std::unique_ptr<char[]> keys(new (std::nothrow) char[capacity * keyLength_]);
  if (!keys) return false;
  if (size_ > 0) std::memcpy(keys.get(), keys_.get(), size_ * keyLength_);
  keys_ = std::move(keys);
  keyCapacity_ = capacity;
  return true;
}

// The key must be stored already and absent from the table, since nothing is compared here.
void KeyIndex::place(std::uint32_t slot) {
  std::size_t mask = tableSize_ - 1;
  std::size_t i = static_cast<std::size_t>(hash(keyOf(slot))) & mask;
  while (table_[i] != 0) i = (i + 1) & mask;
  table_[i] = slot + 1;
}

bool KeyIndex::growTable() {
  std::size_t size = tableSize_ == 0 ? 512 : tableSize_ * 2;
  std::unique_ptr<std::uint32_t[]> table(new (std::nothrow) std::uint32_t[size]);
  if (!table) return false;
  std::fill_n(table.get(), size, 0u);
  table_ = std::move(table);
  tableSize_ = size;
  // The mask has changed, so every key is placed again.
  for (std::uint32_t slot = 0; slot < size_; ++slot) place(slot);
  return true;
}

KeyIndex::Added KeyIndex::add(std::string_view key) {
  if (find(key) != kNone) return Added::kPresent;
  if (size_ == kNone - 1) return Added::kNoMemory;
  if (size_ == keyCapacity_ && !growKeys()) return Added::kNoMemory;
  // At most half full, so that a probe is short.
  if ((static_cast<std::size_t>(size_) + 1) * 2 > tableSize_ && !growTable()) {
    // With 256 keys in 512 entries, the next one needs 257 * 2 = 514, so the table doubles to
    // 1024.
    return Added::kNoMemory;
  }
  std::memcpy(keys_.get() + size_ * keyLength_, key.data(), keyLength_);
  place(size_++);
  return Added::kAdded;
}

std::uint32_t KeyIndex::find(std::string_view key) const {
  if (tableSize_ == 0) return kNone;
  std::size_t mask = tableSize_ - 1;
  // The free half of the table guarantees an empty entry that ends the probe.
  for (std::size_t i = static_cast<std::size_t>(hash(key)) & mask;
       table_[i] != 0; i = (i + 1) & mask) {
    std::uint32_t slot = table_[i] - 1;
    if (keyOf(slot) == key) return slot;
  }
  return kNone;
}

bool KeyIndex::order() {
  if (ordered_ == size_ && (size_ == 0 || sorted_)) return true;
  std::unique_ptr<std::uint32_t[]> sorted(new (std::nothrow) std::uint32_t[size_]);
  std::unique_ptr<std::uint32_t[]> rank(new (std::nothrow) std::uint32_t[size_]);
  if (!sorted || !rank) return false;
  for (std::uint32_t slot = 0; slot < size_; ++slot) sorted[slot] = slot;
  // std::string_view compares as unsigned bytes.
  std::sort(sorted.get(), sorted.get() + size_,
            [this](std::uint32_t a, std::uint32_t b) {
              return keyOf(a) < keyOf(b);
            });
  // The inverse list: sorted {2, 0, 1} gives rank {1, 2, 0}.
  for (std::uint32_t r = 0; r < size_; ++r) rank[sorted[r]] = r;
  sorted_ = std::move(sorted);
  rank_ = std::move(rank);
  ordered_ = size_;
  return true;
}

}  // namespace zim
