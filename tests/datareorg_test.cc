// SPDX-License-Identifier: MIT
// ZIMREEXE end to end: the reorganized configuration, the console line,
// standard error and the exit code, byte for byte.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "common/testing/sanitizers.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

using Lines = std::vector<std::string>;

std::string closingLine(std::string_view count) {
  return ".            REORGANIZED " + std::string(count) + " DATA ITEMS\r\n";
}

struct Reorganized {
  ProcessResult process;
  std::string output;
  std::vector<std::string> files;
};

Reorganized reorganize(const std::string& input,
                       const Environment& env = kInOut) {
  TempDir dir;
  dir.write("IN.CFG", input);
  Reorganized result;
  result.process = runProgram(programPath("ZIMREEXE"), env, dir.path());
  result.output = dir.read("OUT.CFG");
  result.files = dir.list();
  return result;
}

void expectReorganized(const Lines& input, const Lines& output,
                       std::string_view count) {
  Reorganized r = reorganize(config(input));
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_EQ(r.process.err, "");
  EXPECT_EQ(r.process.out, closingLine(count)) << visible(r.process.out);
  EXPECT_EQ(r.output, written(output)) << visible(r.output);
  // The sort's work file is gone; nothing else was made.
  EXPECT_EQ(r.files, (std::vector<std::string>{"IN.CFG", "OUT.CFG"}));
}

// The same run in memory and with a budget small enough that the sort
// writes its runs to the work file: the same bytes, and the work file gone.
void expectInMemoryAndThroughTheWorkFile(const Lines& input,
                                         const Lines& output,
                                         std::string_view count) {
  for (const char* memory : {"", "96K"}) {
    SCOPED_TRACE(memory);
    Environment env = kInOut;
    if (*memory != '\0') env.emplace_back("ZIMSORT_MEMORY", memory);
    Reorganized r = reorganize(config(input), env);
    EXPECT_EQ(r.process.exitCode, 0);
    EXPECT_EQ(r.process.err, "");
    EXPECT_EQ(r.process.out, closingLine(count));
    expectSameBytes(r.output, written(output));
    EXPECT_EQ(r.files, (std::vector<std::string>{"IN.CFG", "OUT.CFG"}));
  }
}

struct Case {
  const char* name;
  Lines input;
  Lines output;
  const char* count;
};

TEST(DataReorganizer, GathersDefinitionsByName) {
  const std::string x2048(2048, 'x');
  const std::string y2048(2048, 'y');
  const std::string z3000(3000, 'z');
  const Case cases[] = {
      {"empty input", {}, {}, "00000"},
      {"one record is written unchanged and not counted",
       {"ENTDIN: ALPHA"}, {"ENTDIN: ALPHA"}, "00000"},
      {"the record before each definition travels with it",
       {"ADDADI? yes", "ENTDIN: BETA", "X", "ADDADI? yes", "ENTDIN: ALPHA",
        "Y", "QLINE: q", "ENTPRN: MAIN"},
       {"ADDADI? yes", "ENTDIN: ALPHA", "Y", "ADDADI? yes", "ENTDIN: BETA",
        "X", "QLINE: q", "ENTPRN: MAIN"},
       "00002"},
      {"a definition after the PRO part is moved behind ADDADI",
       {"ENTPRN: MAIN", "ENTODN: GAMMA", "ENTDIN: GAMMA", "Z1", "Z2",
        "ENTODN: DELTA"},
       {"ADDADI? yes", "ENTDIN: GAMMA", "Z1", "ENTPRN: MAIN", "Z2",
        "ENTODN: DELTA"},
       "00001"},
      // The line before a data item joins that item's group, whatever it
      // is: HEAD goes with zeta, Z with the blank-named item. A small
      // letter sorts after the PRO part, a blank name before everything.
      {"lowercase and blank data-item names",
       {"HEAD", "ENTDIN: zeta", "Z", "ENTDIN:", "B", "ENTPRN: MAIN", "P"},
       {"Z", "ENTDIN:", "B", "ENTPRN: MAIN", "P", "HEAD", "ENTDIN: zeta"},
       "00002"},
      // Short lines come back as read, less trailing blanks; a line of
      // 2048 characters whole, a longer one cut to 2048; the record that
      // ADDADI replaces, long or short, becomes exactly those 11 bytes.
      {"short and long lines",
       {"LEAD", "ENTPRN: MAIN", y2048, x2048, "ENTDIN: BETA", "", "AB",
        "ENTDIN: ALPHA", z3000, "ENTDIN   "},
       {"ADDADI? yes", "ENTDIN: ALPHA", std::string(2048, 'z'), "ENTDIN",
        "ADDADI? yes", "ENTDIN: BETA", "", "LEAD", "ENTPRN: MAIN", y2048},
       "00002"},
      // Of a run of SEEONE and ENTODN records only the first two are
      // written; any other record ends the run.
      {"runs of SEEONE and ENTODN are cut to two",
       {"ENTPRN: MAIN", "SEEONE? 1", "ENTODN: A", "SEEONE? 2", "ENTODN: B",
        "DSPOUT: X", "SEEONE? 3", "ENTODN: C", "ENTODN: D", "MORPRO? Y",
        "ENTODN: E", "SEEONE? 4"},
       {"ENTPRN: MAIN", "SEEONE? 1", "ENTODN: A", "DSPOUT: X", "SEEONE? 3",
        "ENTODN: C", "MORPRO? Y", "ENTODN: E", "SEEONE? 4"},
       "00000"},
      // The run rule looks at the output order: the SEEONE record that
      // ends the moved data item meets the run that opens the PRO part.
      {"runs are cut in output order",
       {"LEAD", "SEEONE? 1", "ENTODN: A", "ENTODN: B", "ADDADI? no",
        "ENTDIN: ITEM", "SEEONE? 2"},
       {"LEAD", "ADDADI? yes", "ENTDIN: ITEM", "SEEONE? 2", "SEEONE? 1"},
       "00001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectReorganized(c.input, c.output, c.count);
  }
}

TEST(DataReorganizer, CountsPastFiveDigits) {
  Lines lines{"LEAD"};
  for (int i = 0; i < 100000; ++i) {
    lines.push_back("ENTDIN: I" + std::to_string(1000000 + i));
  }
  expectReorganized(lines, lines, "100000");
}

// Data items in descending order of their names, with lines of many
// lengths: the sort takes them through its work file and gives the same
// output as in memory.
TEST(DataReorganizer, SortsThroughTheWorkFile) {
  std::vector<Lines> groups;
  for (int i = 1; i <= 3000; ++i) {
    std::string name = "D" + std::to_string(100000 + i).substr(1);
    groups.push_back(
        {"ADDADI? yes", "ENTDIN: " + name,
         "DIDESC:" + std::string(static_cast<std::size_t>(i % 97), 'd')});
  }
  Lines input{"ENTPRN: MAIN"};
  Lines output{"ENTPRN: MAIN"};
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    input.insert(input.end(), g->begin(), g->end());
  }
  for (const Lines& g : groups) output.insert(output.end(), g.begin(), g.end());
  expectInMemoryAndThroughTheWorkFile(input, output, "03000");
}

// Groups of many lines of many lengths, so that the lines of one group go
// to the sort in several parts and a group begins anywhere in a part: the
// line before each definition, turned into "ADDADI? yes", still travels
// with it, and the runs of SEEONE and ENTODN in the PRO part are cut to
// two across the parts, in memory and through the work file.
TEST(DataReorganizer, LongGroupsKeepEveryLine) {
  // The PRO part first: runs of one to four SEEONE and ENTODN lines, each
  // ended by a line of another tag.
  Lines input{"LEAD", "ENTPRN: MAIN"};
  Lines proPart = input;
  for (int i = 0; i < 600; ++i) {
    for (int k = 0; k < i % 4 + 1; ++k) {
      const std::string line =
          (k % 2 == 0 ? "SEEONE? " : "ENTODN: ") + std::to_string(i);
      input.push_back(line);
      if (k < 2) proPart.push_back(line);
    }
    const std::string ender = "DSPOUT: " + std::string((i * 13) % 70 + 1, 'o');
    input.push_back(ender);
    proPart.push_back(ender);
  }
  // Then the definitions, in descending order of their names.
  std::vector<Lines> groups;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "D" + std::to_string(1000 + i);
    Lines group{"ENTDIN: " + name};
    for (int k = 0; k < i % 23; ++k) {
      group.push_back("DIDESC: " + name + std::string((i * 7 + k) % 61, 'd'));
    }
    groups.push_back(group);
  }
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    input.push_back("ADDADI? " + std::string(g->size() % 5, 'n'));
    input.insert(input.end(), g->begin(), g->end());
  }
  Lines output;
  for (const Lines& g : groups) {
    output.push_back("ADDADI? yes");
    output.insert(output.end(), g.begin(), g.end());
  }
  output.insert(output.end(), proPart.begin(), proPart.end());
  expectInMemoryAndThroughTheWorkFile(input, output, "00400");
}

// A run over ten million lines is too slow and too large under the
// sanitizers.
using test::kSanitized;

// A group of ten million lines, more than a 7-digit line number could
// count, keeps its input order: data item B's group runs from line 1 to
// line 10000000, "WRAPPED", which stays the last line of the group,
// behind the lines before it.
TEST(DataReorganizer, GroupsKeepTheirOrderPastTenMillionLines) {
  if (kSanitized) GTEST_SKIP() << "too slow under the sanitizers";
  constexpr std::size_t kPlainLines = 9999997;  // lines 3 to 9999999
  std::string input = "LEAD\r\nENTDIN: B\r\n";
  input.reserve(kPlainLines * 3 + 64);
  for (std::size_t n = 0; n < kPlainLines; ++n) input += "L\r\n";
  // TAIL stands just before A's definition and so joins A's group.
  input += "WRAPPED\r\nTAIL\r\nENTDIN: A\r\nY\r\n";

  std::string expected = "TAIL\r\nENTDIN: A\r\nY\r\nLEAD\r\nENTDIN: B\r";
  expected.reserve(input.size());
  for (std::size_t n = 0; n < kPlainLines; ++n) expected += "\nL\r";
  expected += "\nWRAPPED\r\x1A";

  Reorganized r = reorganize(input);
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_EQ(r.process.err, "");
  EXPECT_EQ(r.process.out, closingLine("00002"));
  expectSameBytes(r.output, expected);
}

TEST(DataReorganizer, KeepsTrailingBlanksInFormatU) {
  Environment env = {{"DDIN", "IN.CFG"}, {"DDOUT", "OUT.CFG[u]"}};
  Reorganized r = reorganize(config({"A", "ENTDIN:  B  C"}), env);
  EXPECT_EQ(r.process.exitCode, 0);
  EXPECT_EQ(r.process.out, closingLine("00001"));
  std::string a(2048, ' '), b(2048, ' ');
  a.replace(0, 1, "A");
  b.replace(0, 13, "ENTDIN:  B  C");
  EXPECT_EQ(r.output, written({a, b}));
}

// An output that names the input file itself must not empty it: the run
// ends at the creation of the output with status 91 on it, before
// anything is truncated or read.
TEST(DataReorganizer, RefusesAnOutputThatIsItsInput) {
  const std::string input = config({"ADDADI? yes", "ENTDIN: BETA", "X"});

  // The call site that creates the output, as its report locates it.
  TempDir unbound;
  unbound.write("IN.CFG", input);
  ProcessResult noOutput = runProgram(programPath("ZIMREEXE"),
                                      {{"DDIN", "IN.CFG"}}, unbound.path());
  const std::string site = offsetIn(noOutput.err);
  ASSERT_EQ(site.size(), 4u) << visible(noOutput.err);
  EXPECT_EQ(noOutput.err,
            fatalReport("ZIMREEXE", "BQ: File status 92 on <UNOPENED-FILE>", site));
  EXPECT_EQ(noOutput.exitCode, 99);
  EXPECT_EQ(unbound.read("IN.CFG"), input);

  struct SameFile {
    const char* output;  // DDOUT
    const char* link;    // another name made for the input, or null
    bool symbolic;
    const char* reported;
  };
  const SameFile cases[] = {
      {"IN.CFG", nullptr, false, "IN.CFG"},
      {"./sub/../IN.CFG", nullptr, false, "IN.CFG"},
      {"HARD.CFG", "HARD.CFG", false, "HARD.CFG"},
      {"SOFT.CFG", "SOFT.CFG", true, "SOFT.CFG"},
  };
  for (const SameFile& c : cases) {
    SCOPED_TRACE(c.output);
    TempDir dir;
    dir.write("IN.CFG", input);
    ::mkdir(dir.file("sub").c_str(), 0700);
    if (c.link != nullptr) {
      int rc = c.symbolic ? ::symlink("IN.CFG", dir.file(c.link).c_str())
                          : ::link(dir.file("IN.CFG").c_str(),
                                   dir.file(c.link).c_str());
      ASSERT_EQ(rc, 0);
    }
    ProcessResult r = runProgram(programPath("ZIMREEXE"),
                                 {{"DDIN", "IN.CFG"}, {"DDOUT", c.output}},
                                 dir.path());
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, fatalReport("ZIMREEXE", std::string("BQ: File status 91 on ") +
                                     c.reported,
                                 site))
        << visible(r.err);
    EXPECT_EQ(dir.read("IN.CFG"), input);
    EXPECT_FALSE(dir.exists("ZIMREORG.TMP"));
  }
}

}  // namespace
}  // namespace zim::testing
