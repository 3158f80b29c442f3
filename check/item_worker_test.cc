// SPDX-License-Identifier: MIT
// The usage that the worker threads add up batch by batch is the usage of
// one pass over the file: whatever section a batch begins in, and for
// records the reference step passes over.

#include "check/item_worker.h"

#include <gtest/gtest.h>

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

// Many batches of records whose sections change often, so that batches
// begin in each section: in an expression's section every token of a
// text is a use, elsewhere only a marked one.
TEST(ItemWorker, AddsUpToTheUsageOfOnePass) {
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
  // Batches of a few records each.
  ItemWorker worker(3, 200);
  std::uint32_t line = 0;
  for (const std::string& record : records) {
    const std::string padded = area(record);
    ++line;
    references.take(padded, record, line);
    worker.take(padded, record, line);
  }
  const std::vector<std::string> expected = reportOf(onePass);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(reportOf(worker.finish()), expected);
}

// A record the worker passes over releases nothing and leaves the section
// as it was, for every tag of the suite and for others.
TEST(ItemWorker, PassesOverOnlyWhatTheReferenceStepIgnores) {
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

// A worker that goes before finish() stops its threads.
TEST(ItemWorker, StopsWhenGoneEarly) {
  ItemWorker worker(2);
  for (std::uint32_t line = 1; line <= 20000; ++line) {
    const std::string record = "DSPOUT: =A" + std::to_string(line);
    worker.take(area(record), record, line);
  }
}

}  // namespace
}  // namespace zim::check
