// SPDX-License-Identifier: MIT
// The usage that parts of a file add up to, each worked out apart and in
// any order, is the usage of one pass over the file: whatever section a
// part begins in, and for records the reference step passes over.

#include "check/part_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/config_record.h"

namespace zim::check {
namespace {

class Gathered : public DiagnosticSink {
 public:
  void report(Diagnostic d) override {
    lines.push_back(std::to_string(d.line) + " " + std::string(d.check) +
                    " " + d.message);
  }
  std::vector<std::string> lines;
};

// A record as the suite's line file leaves it: padded with blanks.
std::string area(std::string record) {
  record.resize(std::max<std::size_t>(record.size() + 8, 32), ' ');
  return record;
}

std::vector<std::string> reportOf(const ItemUsage& usage) {
  Gathered gathered;
  usage.report(gathered);
  return gathered.lines;
}

// Many parts of a few records each, whose sections change often, so that
// parts begin in each section: in an expression's section every token of
// a text is a use, elsewhere only a marked one.
TEST(PartItems, AddUpToTheUsageOfOnePass) {
  std::mt19937 random(7);
  const std::vector<std::string> heads = {
      "ENTDIN: ", "ENTDBN: ", "ENTDBR: ", "ENTXPR: ", "ENTPRN: ", "ENTODN: ",
      "DSPOUT: ", "LOPOUT: ", "SEEONE? ", "COMENT: ", "ENTDPR: "};
  std::vector<std::string> records;
  for (int i = 0; i < 20000; ++i) {
    const std::string& head = heads[random() % heads.size()];
    std::string record = head;
    const int tokens = static_cast<int>(random() % 6);
    for (int t = 0; t < tokens; ++t) {
      const char* marks[] = {"", "=", "-", "%", "0", "$"};
      record += marks[random() % 6];
      record += "N" + std::to_string(random() % 400) + " ";
    }
    records.push_back(record);
  }

  ItemUsage onePass;
  ItemReferences references(onePass, dataxref::kPronameSection);
  std::uint32_t line = 0;
  for (const std::string& record : records) {
    ++line;
    references.take(area(record), record, line);
  }
  const std::vector<std::string> expected = reportOf(onePass);
  ASSERT_FALSE(expected.empty());

  // Parts of 1 to 12 records, a part of none among them.
  struct Part {
    std::size_t from;
    std::size_t to;
  };
  std::vector<Part> parts;
  for (std::size_t from = 0; from < records.size();) {
    const std::size_t to =
        std::min(records.size(), from + random() % 13);
    parts.push_back({from, to});
    from = to;
  }
  // Each part goes to one of two usages at random, as to one of two
  // threads: each usage takes its parts in file order, the two usages
  // take turns at random.
  std::vector<std::size_t> of[2];
  for (std::size_t i = 0; i < parts.size(); ++i) of[random() % 2].push_back(i);
  std::vector<PartItems::Begun> begun(parts.size());
  ItemUsage rest[2];
  PartItems items;
  std::size_t next[2] = {0, 0};
  while (next[0] < of[0].size() || next[1] < of[1].size()) {
    std::size_t u = random() % 2;
    if (next[u] == of[u].size()) u = 1 - u;
    const std::size_t i = of[u][next[u]++];
    items.begin(rest[u], begun[i]);
    for (std::size_t r = parts[i].from; r < parts[i].to; ++r) {
      if (!dataxref::ReferenceCollector::looksAt(area(records[r]))) continue;
      items.take(area(records[r]), records[r],
                 static_cast<std::uint32_t>(r + 1));
    }
    items.end();
  }
  PartsInOrder inOrder;
  for (const PartItems::Begun& b : begun) inOrder.add(b);
  inOrder.usage().add(rest[0]);
  inOrder.usage().add(rest[1]);
  EXPECT_EQ(reportOf(inOrder.usage()), expected);
}

// A record the reference step passes over releases nothing and leaves
// the section as it was, for every tag of the suite and for others.
TEST(PartItems, PassOverOnlyWhatTheReferenceStepIgnores) {
  std::vector<std::string> tags(tag::kAll.begin(), tag::kAll.end());
  tags.push_back("COMENT: ");
  for (const std::string& t : tags) {
    const std::string record = t + "=A B =C";
    if (dataxref::ReferenceCollector::looksAt(area(record))) continue;
    for (char section : {dataxref::kPronameSection, dataxref::kUsedInSection,
                         dataxref::kDbRecordSection}) {
      ItemUsage usage;
      ItemReferences references(usage, section);
      references.take(area(record), record, 1);
      EXPECT_TRUE(usage.empty()) << t;
      EXPECT_EQ(references.section(), section) << t;
    }
  }
}

}  // namespace
}  // namespace zim::check
