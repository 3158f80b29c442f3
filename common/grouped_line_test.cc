// SPDX-License-Identifier: MIT

#include "common/grouped_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zim {
namespace {

// The three shapes of the suite: the PRO reorganizers' by name and by
// number, and the data-item reorganizer's.
using ByName = GroupedLine<8, 5, 16>;
using ByNumber = GroupedLine<5, 5, 16>;
using ByItem = GroupedLine<8, 7, 8>;
// The text starts after the 4 length digits, the group and the number: 4 + 8 + 5 = 17 here, and 4
// + 8 + 7 = 19 for ByItem.
static_assert(ByName::kTextOffset == 17);
static_assert(ByNumber::kTextOffset == 14);
static_assert(ByItem::kTextOffset == 19);

TEST(GroupedLineTest, EntryBytesAndTheirFieldsBack) {
  std::string area(64, ' ');
  area.replace(0, 5, "SHORT");
  char entry[128];

  // Five characters are fewer than the minimum of 16, so the view takes in 11 blanks and the
  // stored length is 16 - 16 = 0.
  std::string_view text = ByName::textOf(area, 5);
  EXPECT_EQ(text, "SHORT           ");
  std::size_t length = ByName::put(entry, "MAIN    ", "00042", text);
  EXPECT_EQ(std::string(entry, length), "0000MAIN    00042SHORT           ");
  EXPECT_EQ(ByName::group(entry), "MAIN    ");
  EXPECT_EQ(ByName::recordNo(entry), "00042");
  EXPECT_EQ(ByName::text(entry), text);

  const std::string line = "ENTDIN: A LONGER LINE OF TEXT";
  area.replace(0, line.size(), line);
  text = ByItem::textOf(area, line.size());
  EXPECT_EQ(text, line);
  // The line has 29 characters, and 29 less the minimum of 8 gives "0021".
  length = ByItem::put(entry, "A       ", "0000007", text);
  EXPECT_EQ(std::string(entry, length), "0021A       0000007" + line);
  EXPECT_EQ(ByItem::text(entry), line);

  // A length of 0 still yields 16 characters, here the start of the line left in the area.
  length = ByNumber::put(entry, "00001", "99999", ByNumber::textOf(area, 0));
  EXPECT_EQ(std::string(entry, length), "00000000199999ENTDIN: A LONGER");
  EXPECT_EQ(ByNumber::text(entry), "ENTDIN: A LONGER");
}

}  // namespace
}  // namespace zim
