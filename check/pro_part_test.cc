// SPDX-License-Identifier: MIT
// What the PRO part keeps of a file: groups up to a trailer start,
// destinations counted for the PRO read last also in a trailer, and where
// each initial PRO stands.

#include "check/pro_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zim::check {
namespace {

TEST(ProPart, GroupsTrailersAndInitialPros) {
  const std::vector<std::string> lines = {
      "INIPRO: A",   "ENTDPR: X",  "ENTPRN: A", "ENTDPR: B", "INIPRO: B",
      "MORPRO? yes", "MORPRO? N",  "ENTDPR: C", "INIPRO: C", "ENTPRN: B",
      "ENTPRN: A",   "MORPRO? no", "EPRINM: D", "ENTPRN:",   "PRIPRO: A"};
  ProPart part;
  std::uint32_t line = 0;
  for (std::string text : lines) {
    text.resize(32, ' ');
    part.take(ConfigRecord(text), ++line);
  }
  part.end(line);
  const auto& groups = part.groups();
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].name, Name("A"));
  EXPECT_EQ(groups[0].records, 4u);  // lines 3 to 6
  ASSERT_EQ(groups[0].destinations.size(), 2u);
  EXPECT_FALSE(groups[0].destinations[0].inTrailer);
  EXPECT_TRUE(groups[0].destinations[1].inTrailer);
  EXPECT_EQ(groups[0].destinations[1].line, 8u);
  EXPECT_TRUE(groups[1].destinations.empty());
  EXPECT_FALSE(groups[2].first);
  EXPECT_EQ(groups[2].records, 1u);
  ASSERT_EQ(groups[2].destinations.size(), 1u);
  EXPECT_TRUE(groups[2].destinations[0].inTrailer);
  EXPECT_EQ(groups[3].name, Name());
  EXPECT_EQ(groups[3].records, 2u);
  EXPECT_EQ(part.firstGroup(Name("A")), 0);
  EXPECT_EQ(part.firstGroup(Name("D")), -1);
  // The destination before any header counts for nothing.
  EXPECT_TRUE(part.leadingDestinations().empty());

  const auto& initials = part.initials();
  ASSERT_EQ(initials.size(), 3u);
  EXPECT_EQ(initials[0].place, Place::kLeading);
  EXPECT_EQ(initials[1].place, Place::kGroup);
  EXPECT_EQ(initials[1].group, 0);
  EXPECT_EQ(initials[2].place, Place::kTrailer);
  ASSERT_EQ(part.primaries().size(), 1u);
  EXPECT_EQ(part.primaries()[0].line, 15u);
}

}  // namespace
}  // namespace zim::check
