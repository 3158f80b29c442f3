// SPDX-License-Identifier: MIT
// GroupedLine: a configuration line as a record of a sort, under the key of
// the group it belongs to. ZIMREEXE releases every line this way and
// writes it back in the order of the groups:
//
//   textLength  4 digits    the text's length less the least text length
//   group       G bytes     the group's key; the sort orders by it alone
//   recordNo    N digits    the line's ordinal number, modulo 10^N
//   text                    the line as read, filled up with blanks to at
//                           least the least text length
//
// The sort keeps the release order of equal keys, so the lines of a group
// come back in input order however many lines there are; recordNo rides
// along. The layout is a type of its own for each shape (G, N and the
// least text length), so the offsets are constants.

#ifndef COMMON_GROUPED_LINE_H_
#define COMMON_GROUPED_LINE_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/decimal.h"

namespace zim {

template <std::size_t GroupWidth, int NumberWidth, std::size_t MinText>
class GroupedLine {
 public:
  static constexpr std::size_t kTextLengthOffset = 0;
  static constexpr int kTextLengthWidth = 4;
  static constexpr std::size_t kGroupOffset = 4;
  static constexpr std::size_t kGroupWidth = GroupWidth;
  static constexpr std::size_t kRecordNoOffset = kGroupOffset + GroupWidth;
  static constexpr int kRecordNoWidth = NumberWidth;
  static constexpr std::size_t kTextOffset =
      kRecordNoOffset + static_cast<std::size_t>(NumberWidth);
  static constexpr std::size_t kMinText = MinText;

  // The text of a line of `length` characters read into `area`, which is
  // padded with blanks: at least kMinText characters of it.
  static std::string_view textOf(std::string_view area, std::size_t length) {
    return area.substr(0, std::max(length, kMinText));
  }

  // Builds the entry for `text` (kMinText to 9999 + kMinText characters)
  // in `entry` and returns its length. `group` is kGroupWidth bytes,
  // `recordNo` kRecordNoWidth digits.
  static std::size_t put(char* entry, std::string_view group,
                         std::string_view recordNo, std::string_view text) {
    putDigits(text.size() - kMinText, kTextLengthWidth,
              entry + kTextLengthOffset);
    std::memcpy(entry + kGroupOffset, group.data(), kGroupWidth);
    std::memcpy(entry + kRecordNoOffset, recordNo.data(),
                static_cast<std::size_t>(kRecordNoWidth));
    std::memcpy(entry + kTextOffset, text.data(), text.size());
    return kTextOffset + text.size();
  }

  static std::string_view group(const char* entry) {
    return {entry + kGroupOffset, kGroupWidth};
  }
  static std::string_view recordNo(const char* entry) {
    return {entry + kRecordNoOffset, static_cast<std::size_t>(kRecordNoWidth)};
  }
  static std::string_view text(const char* entry) {
    return {entry + kTextOffset,
            digitsValue(entry + kTextLengthOffset, kTextLengthWidth) +
                kMinText};
  }
};

}  // namespace zim

#endif  // COMMON_GROUPED_LINE_H_
