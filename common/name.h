// SPDX-License-Identifier: MIT
// Name: the eight-character name of a PRO, a data item or a program, as a
// value. A name is taken as it stands: leading and inner blanks belong to
// it, a longer text is cut after its eighth character, a shorter one is
// filled up with blanks, and letter case is kept. Names compare as their
// bytes, unsigned, so their order is the byte order the programs sort by.
// A Name costs eight bytes and no allocation; printable() shows it with
// every byte that is not printable ASCII written as \xNN.

#ifndef COMMON_NAME_H_
#define COMMON_NAME_H_

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>

namespace zim {

class Name {
 public:
  static constexpr std::size_t kLength = 8;

  // Eight blanks.
  constexpr Name() { bytes_.fill(' '); }
  // The first eight characters of `text`, filled up with blanks.
  constexpr explicit Name(std::string_view text) {
    bytes_.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), kLength), bytes_.begin());
  }

  constexpr std::string_view view() const { return {bytes_.data(), kLength}; }
  constexpr const char* data() const { return bytes_.data(); }
  constexpr bool isBlank() const { return *this == Name(); }

  // Byte order: each byte taken as unsigned.
  friend constexpr bool operator==(const Name& a, const Name& b) {
    return a.view() == b.view();
  }
  friend constexpr std::strong_ordering operator<=>(const Name& a,
                                                    const Name& b) {
    // std::string_view compares through char_traits<char>, which orders
    // as unsigned char.
    return a.view().compare(b.view()) <=> 0;
  }
  // A view of a record's eight characters compares the same way.
  friend constexpr bool operator==(const Name& a, std::string_view b) {
    return a.view() == b;
  }

  std::string printable() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : bytes_) {
      auto u = static_cast<unsigned char>(c);
      if (u >= 0x20 && u < 0x7F) {
        shown += c;
      } else {
        shown += "\\x";
        shown += kHex[u >> 4];
        shown += kHex[u & 0xF];
      }
    }
    return shown;
  }

 private:
  std::array<char, kLength> bytes_;
};

}  // namespace zim

#endif  // COMMON_NAME_H_
