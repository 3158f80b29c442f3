// SPDX-License-Identifier: MIT
// The checker's open tables spread names that differ only in their last
// characters, the high bytes of their words, over distinct slots.

#include "check/name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace zim::check {
namespace {

std::uint64_t wordOf(const std::string& eight) {
  std::uint64_t word;
  std::memcpy(&word, eight.data(), sizeof word);
  return word;
}

TEST(SpreadWord, NamesThatDifferInTheirLastCharacterTakeDistinctSlots) {
  std::set<std::size_t> slots;
  std::string name = "ITEMNO0 ";
  for (char last = '!'; last <= '~'; ++last) {
    name[7] = last;
    slots.insert(spreadWord(wordOf(name), 8));
  }
  EXPECT_EQ(slots.size(), std::size_t{'~' - '!' + 1});
  EXPECT_LT(*slots.rbegin(), std::size_t{256});
}

TEST(SpreadWord, StaysInsideTheTable) {
  const std::uint64_t words[] = {0, 1, wordOf("ENTPRN: "), wordOf("ZZZZZZZZ"),
                                 ~std::uint64_t{0}};
  for (unsigned bits : {1u, 6u, 8u, 20u, 63u}) {
    SCOPED_TRACE(bits);
    for (std::uint64_t word : words) {
      EXPECT_LT(spreadWord(word, bits), std::uint64_t{1} << bits);
    }
  }
  EXPECT_EQ(spreadWord(0, 6), 0u);
}

}  // namespace
}  // namespace zim::check
