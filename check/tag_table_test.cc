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
    bool finding, pro, items;
  };
  const Case cases[] = {
      {"ENTPRN: ", false, true, true},   {"ENTDPR: ", false, true, false},
      {"EPRINM: ", false, true, false},  {"INIPRO: ", false, true, false},
      {"PRIPRO: ", false, true, false},  {"MORPRO? ", false, true, false},
      {"ENTDIN: ", false, false, true},  {"DSPOUT: ", false, false, true},
      {"ENTODN: ", false, false, true},  {"SEEONE? ", false, false, false},
      {"SYSNAM: ", false, false, false}, {"entprn: ", true, false, false},
      {"MORPRO: ", true, false, false},  {"        ", true, false, false},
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
    }
    for (int i = 0; i < 1000; ++i) {
      std::string own = "ZZ   Q: ";
      own[2] = static_cast<char>('A' + i % 26);
      own[3] = static_cast<char>('A' + i / 26 % 26);
      own[4] = static_cast<char>('A' + i / 676);
      const TagUse& use = table.of(own + "NAME    ");
      EXPECT_FALSE(use.finding || use.pro || use.items) << own;
    }
  }
}

}  // namespace
}  // namespace zim::check
