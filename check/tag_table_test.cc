// SPDX-License-Identifier: MIT
// What a tag means to the checks, the same when it is looked up again and
// when a file holds more tags than the table keeps.

#include "check/tag_table.h"

#include <gtest/gtest.h>

#include <string>

namespace zim::check {
namespace {

TEST(TagTable, WhatEachTagMeans) {
  struct Case {
    std::string tag;
    bool finding, pro, items, grouping;
  };
  const Case cases[] = {
      {"ENTPRN: ", false, true, true, true},
      {"ENTDPR: ", false, true, false, false},
      {"EPRINM: ", false, true, false, false},
      {"INIPRO: ", false, true, false, false},
      {"PRIPRO: ", false, true, false, false},
      {"MORPRO? ", false, true, false, false},
      {"ENTDIN: ", false, false, true, true},
      {"DSPOUT: ", false, false, true, false},
      {"ENTODN: ", false, false, true, true},
      {"SEEONE? ", false, false, false, false},
      {"SYSNAM: ", false, false, false, false},
      {"entprn: ", true, false, false, false},
      {"MORPRO: ", true, false, false, false},
      {"        ", true, false, false, false},
  };
  TagTable table;
  // Every tag twice, and many of the application's own in between, far
  // more than the table keeps.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.tag);
      const std::string area = c.tag + "NAME    ";
      const TagUse& use = table.of(area);
      EXPECT_EQ(use.finding, c.finding);
      EXPECT_EQ(use.pro, c.pro);
      EXPECT_EQ(use.items, c.items);
      EXPECT_EQ(use.grouping, c.grouping);
    }
    for (int i = 0; i < 1000; ++i) {
      std::string own = "ZZ   Q: ";
      own[2] = static_cast<char>('A' + i % 26);
      own[3] = static_cast<char>('A' + i / 26 % 26);
      own[4] = static_cast<char>('A' + i / 676);
      const TagUse& use = table.of(own + "NAME    ");
      EXPECT_FALSE(use.finding || use.pro || use.items || use.grouping)
          << own;
    }
  }
}

}  // namespace
}  // namespace zim::check
