// SPDX-License-Identifier: MIT

#include "dataxref/reference_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zim::dataxref {
namespace {

// Runs the records (section, item, user, number) through one filter and
// returns what it admits as "ITEM/USER/NUMBER" with blanks trimmed.
std::vector<std::string> admitted(
    const std::vector<std::vector<std::string_view>>& records) {
  // One filter serves the whole list, so state carries from record to record, while each call
  // starts afresh. Records are fed in the order given, with no sorting here.
  ReferenceFilter filter;
  std::vector<std::string> out;
  for (const auto& r : records) {
    char area[kXrefLength];
    std::string num(r[3]);
    // An empty number becomes four blanks, the form the filter takes as a plain reference.
    num.resize(kNumLength, ' ');
    putXrefRecord(area, r[0][0], Name(r[1]), Name(r[2]), num);
    ListedReference reference = ListedReference::from(XrefRecord(area));
    if (!filter.admit(reference)) continue;
    auto trimmed = [](std::string_view text) {
      // For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
      // is empty, as in "A//0001" for a definition.
      return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
    };
    out.push_back(trimmed(reference.item.view()) + "/" +
                  trimmed(reference.user.view()) + "/" +
                  trimmed({reference.number.data(), kNumLength}));
  }
  return out;
}

TEST(ReferenceFilterTest, ListsDefinedItemsOncePerUser) {
  struct Case {
    const char* label;
    std::vector<std::vector<std::string_view>> records;
    std::vector<std::string> expected;
  };
  // In the third case 0002 is dropped because its item A and blank user repeat the pair just
  // admitted. In the last, A/P1 in section 1 repeats the pair from section 0, and B/X has no
  // number while the last numbered item is still A, so neither is listed.
  const Case cases[] = {
      {"a plain reference before its item's definition is dropped",
       {{"0", "A", "P1", ""}, {"0", "A", "", "0001"}, {"0", "A", "P2", ""}},
       {"A//0001", "A/P2/"}},
      {"a plain reference to an undefined item is dropped",
       {{"0", "A", "", "0001"}, {"0", "B", "P1", ""}},
       {"A//0001"}},
      {"each user once; the second definition is dropped",
       {{"0", "A", "", "0001"}, {"0", "A", "", "0002"},
        {"0", "A", "P1", ""}, {"0", "A", "P1", ""}, {"0", "A", "P2", ""}},
       {"A//0001", "A/P1/", "A/P2/"}},
      {"a special name shows SPCL on its first user only",
       {{"0", "HH:MM", "P1", "SPCL"}, {"0", "HH:MM", "P2", "SPCL"},
        {"0", "HH:MM", "P3", ""}},
       {"HH:MM/P1/SPCL", "HH:MM/P2/", "HH:MM/P3/"}},
      {"two 0x87 bytes are CHECKSUM",
       {{"0", "\x87\x87", "P1", "SPCL"}, {"0", "\x87\x87", "P1", "SPCL"}},
       {"CHECKSUM/P1/SPCL"}},
      {"the same number shows again on the next item",
       {{"0", "A", "P1", "SPCL"}, {"0", "B", "P1", "SPCL"},
        {"0", "B", "P2", "SPCL"}},
       {"A/P1/SPCL", "B/P1/SPCL", "B/P2/"}},
      {"the state runs on into the next section",
       {{"0", "A", "", "0001"}, {"0", "A", "P1", ""}, {"1", "A", "P1", ""},
        {"1", "B", "X", ""}},
       {"A//0001", "A/P1/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(admitted(c.records), c.expected);
  }
}

}  // namespace
}  // namespace zim::dataxref
