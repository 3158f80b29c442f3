// ItemName and ItemNumber: the 8-character names (data items and their
// users) and 4-character numbers of the cross reference, compared as
// bytes, one word at a time. HeldName is a name or no name at all, the
// state the report keeps of the records before the one in hand.

#ifndef DATAXREF_ITEM_NAME_H_
#define DATAXREF_ITEM_NAME_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dataxref/xref_record.h"

namespace zim::dataxref {

using ItemName = std::array<char, kItemNameLength>;
using ItemNumber = std::array<char, kNumLength>;

template <typename Word, std::size_t N>
bool sameWord(const std::array<char, N>& a, const std::array<char, N>& b) {
  static_assert(sizeof(Word) == N);
  Word x;
  Word y;
  std::memcpy(&x, a.data(), sizeof x);
  std::memcpy(&y, b.data(), sizeof y);
  return x == y;
}

inline bool sameName(const ItemName& a, const ItemName& b) {
  return sameWord<std::uint64_t>(a, b);
}
inline bool sameNumber(const ItemNumber& a, const ItemNumber& b) {
  return sameWord<std::uint32_t>(a, b);
}

template <std::size_t N>
std::string_view view(const std::array<char, N>& chars) {
  return {chars.data(), N};
}

// `text` holds at least N characters.
template <std::size_t N>
void fill(std::array<char, N>& chars, std::string_view text) {
  std::memcpy(chars.data(), text.data(), N);
}

// A name, or no name at all (unequal to every name).
class HeldName {
 public:
  bool equals(const ItemName& name) const {
    return held_ && sameName(name_, name);
  }
  void assign(const ItemName& name) {
    name_ = name;
    held_ = true;
  }

 private:
  bool held_ = false;
  ItemName name_{};
};

}  // namespace zim::dataxref

#endif  // DATAXREF_ITEM_NAME_H_
