// SPDX-License-Identifier: MIT
// A collector started in the state that another one settled, without
// releasing anything, over the records before, releases exactly what a
// single collector releases after them.

#include "dataxref/collect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zim::dataxref {
namespace {

// Each record as its 21 characters.
class Recorded : public XrefSink {
 public:
  void release(char section, const Name& dataItem, const Name& user,
               std::string_view num) override {
    char record[kXrefLength];
    putXrefRecord(record, section, dataItem, user, num);
    records.emplace_back(record, kXrefLength);
  }
  std::vector<std::string> records;
};

// The record area: the record padded with blanks.
std::string area(const std::string& record) {
  std::string padded = record;
  padded.resize(80, ' ');
  return padded;
}

TEST(ReferenceCollectorState, SettledStateGoesOnAsOneCollector) {
  // Every setting record, counters that wrap, and references in each
  // section, so that a split anywhere starts in a different state.
  std::vector<std::string> records = {
      "ENTODN: EARLY",     "DSPOUT: =FIRST HH:MM",
      "ENTDIN: ITEMA",     "ENTXPR: =ITEMB+ITEMC*2",
      "ENTODN: ITEMD",     "ENTDBN: BASE1",
      "ENTDBR: =ITEMA FIELD", "ENTODN: ITEME",
      "ENTDBR: =ITEMB",    "ENTPRN: PROONE",
      "ENTODN: ITEMA",     "LOPOUT: -ITEMC %ITEMD",
      "ENTDIN: ITEMB",     "OTHER:  ITEMX",
      "ENTDBN: BASE2",     "ENTDBR: =ITEMC",
      "ENTXPR: =RSP$ ITEMA", "ENTPRN: PROTWO",
      "ENTODN: ITEMC",
  };
  // The item counter past 9999 and the database counter past 99.
  for (int i = 0; i < 10001; ++i) records.emplace_back("ENTDIN: MANY");
  for (int i = 0; i < 100; ++i) records.emplace_back("ENTDBN: DB");
  records.emplace_back("ENTDBR: =ITEMZ");
  records.emplace_back("ENTDIN: LAST");
  records.emplace_back("ENTODN: LAST");

  Recorded whole;
  ReferenceCollector one(whole);
  std::vector<std::size_t> releasedBefore;
  for (const std::string& record : records) {
    releasedBefore.push_back(whole.records.size());
    one.take(area(record), record);
  }

  const std::size_t splits[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                13, 14, 15, 16, 17, 18, 19, 10019,
                                10020, records.size() - 3,
                                records.size() - 1};
  for (std::size_t split : splits) {
    SCOPED_TRACE(split);
    Recorded none;
    ReferenceCollector settled(none);
    for (std::size_t i = 0; i < split; ++i) settled.settle(area(records[i]));
    EXPECT_TRUE(none.records.empty());
    Recorded rest;
    ReferenceCollector after(rest, settled.state());
    for (std::size_t i = split; i < records.size(); ++i) {
      after.take(area(records[i]), records[i]);
    }
    const std::vector<std::string> expected(
        whole.records.begin() +
            static_cast<std::ptrdiff_t>(releasedBefore[split]),
        whole.records.end());
    EXPECT_EQ(rest.records, expected);
  }
}

// A record whose value take() does not scan gives the same references
// from its tag and name alone, with the same state after; and take() looks
// at no record that looksAt passes over.
TEST(ReferenceCollectorTags, AValueNotScannedIsNotNeeded) {
  const std::vector<std::string> records = {
      "ENTDIN: ITEMA   and a value", "ENTDBN: BASE1 VALUE",
      "ENTPRN: PROONE  =ITEMA",      "ENTODN: ITEMB   =ITEMC",
      "ENTDBR: =ITEMA FIELD",        "ENTXPR: =ITEMB+ITEMC",
      "DSPOUT: =ITEMC -ITEMD",       "LOPOUT: %ITEME",
      "OTHER:  =ITEMX",              "ENTODN:",
  };
  for (const std::string& record : records) {
    SCOPED_TRACE(record);
    const std::string padded = area(record);
    Recorded whole;
    ReferenceCollector full(whole, kUsedInSection);
    full.take(padded, record);
    if (!ReferenceCollector::looksAt(padded)) {
      EXPECT_TRUE(whole.records.empty());
      continue;
    }
    if (ReferenceCollector::scansValue(padded)) continue;
    const std::string head = padded.substr(0, 16);
    Recorded headOnly;
    ReferenceCollector part(headOnly, kUsedInSection);
    part.take(head, head);
    EXPECT_EQ(headOnly.records, whole.records);
    EXPECT_EQ(part.section(), full.section());
    EXPECT_EQ(part.state().user, full.state().user);
  }
}

}  // namespace
}  // namespace zim::dataxref
