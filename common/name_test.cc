// SPDX-License-Identifier: MIT

#include "common/name.h"

#include <gtest/gtest.h>

#include <string>

namespace zim {
namespace {

TEST(NameTest, TakesEightCharactersAsTheyStand) {
  struct Case {
    std::string_view text;
    std::string_view name;
  };
  const Case cases[] = {
      {"MAIN", "MAIN    "},
      {"MAINMENU2", "MAINMENU"},
      {" MAIN", " MAIN   "},
      {"main", "main    "},
      {"", "        "},
      {"A B", "A B     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Name(c.text).view(), c.name);
    EXPECT_EQ(Name(c.text), c.name);
  }
  EXPECT_TRUE(Name().isBlank());
  EXPECT_TRUE(Name("        ").isBlank());
  EXPECT_FALSE(Name(" MAIN").isBlank());
}

TEST(NameTest, ComparesAsUnsignedBytes) {
  // The order the programs sort by: a blank below a capital, a capital
  // below a small letter, and a byte above 0x7F above them all.
  const Name ordered[] = {Name(" Z"), Name("A"), Name("A B"), Name("AB"),
                          Name("Z"),  Name("a"), Name("\xFF")};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    SCOPED_TRACE(ordered[i].printable());
    EXPECT_LT(ordered[i], ordered[i + 1]);
    EXPECT_NE(ordered[i], ordered[i + 1]);
    EXPECT_EQ(ordered[i], Name(ordered[i].view()));
  }
}

TEST(NameTest, PrintableShowsEveryOtherByteInHex) {
  EXPECT_EQ(Name("AB\x1b\t\xFF").printable(), "AB\\x1B\\x09\\xFF   ");
  EXPECT_EQ(Name("MAIN").printable(), "MAIN    ");
}

}  // namespace
}  // namespace zim
