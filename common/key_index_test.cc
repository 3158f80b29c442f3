// SPDX-License-Identifier: MIT

#include "common/key_index.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace zim {
namespace {

// Property: added keys are found at the slot they were added for, a key
// added again keeps its first slot, and the order is the unsigned byte
// order of a sorted map, through every growth of the table.
TEST(KeyIndexTest, MatchesASortedMap) {
  KeyIndex index(3);
  std::map<std::string, std::uint32_t> model;
  std::mt19937 random(7);
  for (int step = 0; step < 5000; ++step) {
    std::string key;
    for (int i = 0; i < 3; ++i) key += static_cast<char>("A\x80 z\xFF"[random() % 5]);
    key[0] = static_cast<char>(random() % 256);
    auto [it, added] = model.emplace(key, index.size());
    EXPECT_EQ(index.add(key), added ? KeyIndex::Added::kAdded
                                    : KeyIndex::Added::kPresent);
    if (step % 500 == 0 || step == 4999) {
      ASSERT_TRUE(index.order());
      std::uint32_t rank = 0;
      for (const auto& [k, slot] : model) {
        ASSERT_EQ(index.find(k), slot);
        ASSERT_EQ(index.keyOf(slot), k);
        ASSERT_EQ(index.slotAt(rank), slot);
        ASSERT_EQ(index.rankOf(slot), rank);
        ++rank;
      }
    }
  }
  EXPECT_EQ(index.size(), model.size());
  EXPECT_EQ(index.find("no!"), KeyIndex::kNone);
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find(model.begin()->first), KeyIndex::kNone);
  EXPECT_TRUE(index.order());
}

}  // namespace
}  // namespace zim
