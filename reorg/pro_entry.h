// SPDX-License-Identifier: MIT
// ProEntry: the 829-byte record of the PRO store, one per PRO. Its first 8
// bytes are the PRO's name and the store's key; the other fields carry what
// the load pass learns of the PRO (its unique destinations) and what the
// destination check and the numbering walk leave in it, so that the walk's
// path lives in the store and not in memory.
//
//   offset width field
//        0     8 proName
//        8     8 parentName     blanks, "*INIT*  " or the PRO walked from
//       16     5 sequenceNo     "00000" until numbered
//       21     1 walkEntered    blank or "Y"
//       22     1 destsChecked   blank or "Y"
//       23     3 nextDest       destinations taken by the walk so far
//       26     3 destCount      "000" to "100"
//       29   800 destinations   100 slots of 8 characters

#ifndef REORG_PRO_ENTRY_H_
#define REORG_PRO_ENTRY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/decimal.h"
#include "common/name.h"

namespace zim::reorg {

// The parentName of an initial PRO.
inline constexpr Name kInitialMarker{"*INIT*"};

class ProEntry {
 public:
  static constexpr std::size_t kSize = 829;
  static constexpr std::size_t kKeyLength = Name::kLength;
  static constexpr int kMaxDestinations = 100;

  ProEntry() { bytes_.fill(' '); }

  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }

  // A new entry as the load pass starts it: all blanks but the name and
  // the zero counts.
  void startNew(const Name& proName) {
    bytes_.fill(' ');
    put(kProName, proName);
    put(kSequenceNo, "00000");
    put(kNextDest, "000");
    put(kDestCount, "000");
  }

  Name proName() const { return name(kProName); }
  // Places `name` where the store looks for the key.
  void setKey(const Name& name) { put(kProName, name); }

  Name parentName() const { return name(kParentName); }
  void setParentName(const Name& name) { put(kParentName, name); }

  std::string_view sequenceNo() const { return field(kSequenceNo, 5); }
  bool isNumbered() const { return sequenceNo() != "00000"; }
  // Stores `number` as 5 digits.
  void setSequenceNo(std::uint32_t number) {
    putDigits(number, 5, bytes_.data() + kSequenceNo);
  }

  bool walkEntered() const { return bytes_[kWalkEntered] == 'Y'; }
  void markWalkEntered() { bytes_[kWalkEntered] = 'Y'; }
  bool destsChecked() const { return bytes_[kDestsChecked] == 'Y'; }
  void markDestsChecked() { bytes_[kDestsChecked] = 'Y'; }

  int nextDest() const { return count(kNextDest); }
  void setNextDest(int value) { setCount(kNextDest, value); }
  int destCount() const { return count(kDestCount); }

  // Slot 1 to 100.
  Name destination(int slot) const {
    return name(kDestinations +
                static_cast<std::size_t>(slot - 1) * Name::kLength);
  }

  enum class AddResult { kAdded, kKnown, kFull };
  // Adds `name` to the unique destinations, in the order of first
  // appearance; kFull when it is new and 100 names are stored already.
  AddResult addDestination(const Name& name) {
    const int used = destCount();
    for (int slot = 1; slot <= used; ++slot) {
      if (destination(slot) == name) return AddResult::kKnown;
    }
    if (used >= kMaxDestinations) return AddResult::kFull;
    put(kDestinations + static_cast<std::size_t>(used) * Name::kLength, name);
    setCount(kDestCount, used + 1);
    return AddResult::kAdded;
  }

 private:
  static constexpr std::size_t kProName = 0;
  static constexpr std::size_t kParentName = 8;
  static constexpr std::size_t kSequenceNo = 16;
  static constexpr std::size_t kWalkEntered = 21;
  static constexpr std::size_t kDestsChecked = 22;
  static constexpr std::size_t kNextDest = 23;
  static constexpr std::size_t kDestCount = 26;
  static constexpr std::size_t kDestinations = 29;
  static_assert(kDestinations + kMaxDestinations * Name::kLength == kSize);

  std::string_view field(std::size_t offset, std::size_t width) const {
    return {bytes_.data() + offset, width};
  }
  Name name(std::size_t offset) const {
    return Name(field(offset, Name::kLength));
  }
  // `text` is the field's width.
  void put(std::size_t offset, std::string_view text) {
    std::memcpy(bytes_.data() + offset, text.data(), text.size());
  }
  void put(std::size_t offset, const Name& name) { put(offset, name.view()); }
  int count(std::size_t offset) const {
    return static_cast<int>(digitsValue(bytes_.data() + offset, 3));
  }
  void setCount(std::size_t offset, int value) {
    putDigits(static_cast<std::uint64_t>(value), 3, bytes_.data() + offset);
  }

  std::array<char, kSize> bytes_;
};

}  // namespace zim::reorg

#endif  // REORG_PRO_ENTRY_H_
