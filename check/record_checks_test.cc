// SPDX-License-Identifier: MIT
// Which first eight characters make a tag, and which are near misses of a
// tag of the suite.

#include "check/record_checks.h"

#include <gtest/gtest.h>

namespace zim::check {
namespace {

// A near miss is judged position by position: nearestTag accepts a tag that differs in at most one
// of the eight places, or in any number of places by letter case alone. "EntDpr: " differs from
// "ENTDPR: " in four places, all by case, and matches. "ENT PRN:" has an extra blank that shifts
// the rest, so several places differ and nothing matches.
TEST(RecordChecks, TagsAndNearMisses) {
  struct Case {
    // Needs at least eight characters, since nearestTag indexes that many without looking at the
    // size.
    std::string_view tag;
    bool shaped;
    std::string_view nearest;
  };
  const Case cases[] = {
      {"ENTPRN: ", true, "ENTPRN: "},
      {"SYSNAM: ", true, ""},  // the application's own
      {"ENTPRM: ", true, "ENTPRN: "},
      {"MORPRO: ", true, "MORPRO? "},
      {"entprn: ", false, "ENTPRN: "},
      {"EntDpr: ", false, "ENTDPR: "},
      {"ENTDPR:B", false, "ENTDPR: "},
      {"ENTPRN; ", false, "ENTPRN: "},
      {"endrun: ", false, ""},
      {"X       ", false, ""},
      {"ENTPR1: ", false, "ENTPRN: "},
      {"ENT PRN:", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(isTagShaped(c.tag), c.shaped);
    EXPECT_EQ(nearestTag(c.tag), c.nearest);
  }
}

TEST(RecordChecks, LengthsAndLineEnds) {
  FindingList findings(4096);
  RecordChecks checks(findings);
  // The area is padded to at least 16 characters because the tag is copied from its first eight
  // bytes, even for an empty record. Passing true as the last argument sends each record through
  // the LF and length checks.
  auto take = [&](const std::string& record, std::uint32_t line) {
    std::string area = record;
    area.resize(std::max<std::size_t>(record.size(), 16), ' ');
    checks.take(record, area, line, TagTable::useOf(area), true);
  };
  take("COMMNT: " + std::string(1032, 'x'), 1);  // 1040: whole everywhere
  take("COMMNT: " + std::string(1033, 'x'), 2);  // the reports cut it
  take("COMMNT: " + std::string(2040, 'x'), 3);  // 2048: still a warning
  take("COMMNT: " + std::string(2041, 'x'), 4);  // the reorganizers cut it
  take(std::string(4096, 'y'), 5);               // fills the area
  take("COMMNT: a\nCOMMNT: b\n", 6);
  take("COMMNT: a\nCOMMNT: b\n", 7);  // told once
  take("", 8);
  take("        ", 9);
  struct Seen {
    std::uint32_t line;
    Severity severity;
    std::string_view check;
  };
  const Seen seen[] = {{2, Severity::kWarning, checks::kLongLine},
                       {3, Severity::kWarning, checks::kLongLine},
                       {4, Severity::kError, checks::kLongLine},
                       {5, Severity::kError, checks::kLongLine},
                       {5, Severity::kWarning, checks::kUnknownTag},
                       {6, Severity::kError, checks::kLfLineEnds}};
  ASSERT_EQ(findings.size(), std::size(seen));
  for (std::size_t i = 0; i < std::size(seen); ++i) {
    const Diagnostic d = findings.describe(i);
    EXPECT_EQ(d.line, seen[i].line) << i;
    EXPECT_EQ(d.severity, seen[i].severity) << i;
    EXPECT_EQ(d.check, seen[i].check) << i;
  }
  EXPECT_NE(findings.describe(3).message.find("4096 or more"),
            std::string::npos);
  EXPECT_NE(findings.describe(5).message.find("with 2 LFs"), std::string::npos);
}

}  // namespace
}  // namespace zim::check
