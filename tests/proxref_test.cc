// SPDX-License-Identifier: MIT
// ZIMPPATH end to end: the "PRO CROSS REFERENCE" on standard output,
// standard error and the exit code, byte for byte.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

using Lines = std::vector<std::string>;

std::string pad(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

// A report line of 80 characters; the last line carries FF in column 80.
std::string line(std::string_view text) { return pad(text, 80) + "\r\n"; }
std::string lastLine(std::string_view text) {
  return pad(text, 79) + "\f\r\n";
}
const std::string kGap = " \r\n";

// The page number as the title shows it: modulo 100, a leading zero as a
// blank, page 100 as two blanks.
std::string pageLabel(int page) {
  int n = page % 100;
  if (n == 0) return "  ";
  return (n < 10 ? " " : "") + std::to_string(n);
}

std::string heading(int page) {
  std::string title = std::string(page == 1 ? " " : "\f") + "\b" +
                      std::string(32, ' ') + "PRO CROSS REFERENCE" +
                      std::string(19, ' ') + "PAGE: " + pageLabel(page);
  return title + "\r\n" + " \r\n" +
         "NUM  TO-PRO     FROM-PRO FROM-PRO FROM-PRO FROM-PRO FROM-PRO "
         "FROM-PRO FROM-PRO \r\n"
         "==== ========   ======== ======== ======== ======== ======== "
         "======== ======== \r\n";
}

// Columns 1 to 15 of the line of a PRO with a header that nothing leads
// to: its number (leading zeros as blanks), its name and the mark.
std::string headerOnly(int number, std::string_view name) {
  std::string num = number == 0 ? "" : std::to_string(number);
  return pad(std::string(4 - num.size(), ' ') + num + " " + std::string(name),
             14) +
         "*";
}

ProcessResult crossReference(const std::string& input,
                             const Environment& env) {
  TempDir dir;
  dir.write("APP.CFG", input);
  ProcessResult r = runProgram(programPath("ZIMPPATH"), env, dir.path());
  // The report writes no file: the sort's work file is gone.
  EXPECT_EQ(dir.list(), std::vector<std::string>{"APP.CFG"});
  return r;
}

void expectReport(const Lines& input, const std::string& report,
                  const Environment& env = {{"DDIN", "APP.CFG"}}) {
  ProcessResult r = crossReference(config(input), env);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  if (report.size() < 64 * 1024) {
    EXPECT_EQ(r.out, report) << visible(r.out);
  } else {
    expectSameBytes(r.out, report);
  }
}

struct Case {
  const char* name;
  Lines input;
  std::string body;  // the report after the heading of page 1
};

TEST(ProCrossReference, ListsTheProsThatLeadToEachPro) {
  const std::string sevenFroms =
      "     T" + std::string(10, ' ') +
      "A1       A2       A3       A4       A5       A6       A7";
  const Case cases[] = {
      {"empty configuration", {}, lastLine("")},
      {"no PRO records: small letters, a semicolon and other tags",
       {"entprn: MAIN", "ENTPRN; MAIN", "ENTDIN: ITEM", "ENTODN: ITEM"},
       lastLine("")},
      {"a single PRO", {"ENTPRN: MAIN"}, kGap + lastLine("   1 MAIN     *")},
      {"initial and primary PROs",
       {"INIPRO: MAIN", "ENTPRN: MAIN", "PRIPRO: MAIN", "PRIPRO: SUB"},
       kGap + line("   1 MAIN       **INIT** **PRIM**") + kGap +
           lastLine("     SUB        **PRIM**")},
      {"a PRO that leads only to itself is marked",
       {"ENTPRN: LOOP", "ENTDPR: LOOP"},
       kGap + lastLine("   1 LOOP     * *ITSELF*")},
      {"itself and another FROM-PRO: no mark",
       {"ENTPRN: LOOP", "ENTDPR: LOOP", "ENTPRN: OTHER", "ENTDPR: LOOP"},
       kGap + line("   1 LOOP       *ITSELF* OTHER") + kGap +
           lastLine("   2 OTHER    *")},
      {"duplicates: one FROM-PRO, the number of the later header",
       {"ENTPRN: MAIN", "ENTDPR: SUB", "EPRINM: SUB", "ENTPRN: SUB",
        "ENTPRN: SUB"},
       kGap + line("   1 MAIN     *") + kGap + lastLine("   3 SUB        MAIN")},
      {"eight FROM-PROs: a continuation line without NUM, TO-PRO or gap",
       {"ENTPRN: A1", "ENTDPR: T", "ENTPRN: A2", "EPRINM: T", "ENTPRN: A3",
        "ENTDPR: T", "ENTPRN: A4", "EPRINM: T", "ENTPRN: A5", "ENTDPR: T",
        "ENTPRN: A6", "ENTDPR: T", "ENTPRN: A7", "ENTDPR: T", "ENTPRN: A8",
        "ENTDPR: T"},
       kGap + line(headerOnly(1, "A1")) + kGap + line(headerOnly(2, "A2")) +
           kGap + line(headerOnly(3, "A3")) + kGap +
           line(headerOnly(4, "A4")) + kGap + line(headerOnly(5, "A5")) +
           kGap + line(headerOnly(6, "A6")) + kGap +
           line(headerOnly(7, "A7")) + kGap + line(headerOnly(8, "A8")) +
           kGap + line(sevenFroms) + lastLine(std::string(16, ' ') + "A8")},
      // Before any header a destination is led to from a blank name: a
      // blank slot that the next FROM-PRO of that TO-PRO takes again.
      {"a destination before any PRO header",
       {"ENTDPR: SUB", "ENTPRN: MAIN", "ENTDPR: SUB"},
       kGap + line("   1 MAIN     *") + kGap + lastLine("     SUB        MAIN")},
      // With a blank name as well, the FROM-PRO is the PRO itself; a
      // blank TO-PRO has no gap line and no mark.
      {"a blank destination before any PRO header",
       {"ENTDPR:", "ENTPRN: MAIN"},
       line(std::string(16, ' ') + "*ITSELF*") + kGap +
           lastLine("   1 MAIN     *")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectReport(c.input, heading(1) + c.body);
  }
}

// A continuation line that begins a page shows its TO-PRO again, after
// the gap line, but not its number. Page 1 holds 27 single-line groups
// (54 counted lines after the first flush's one), then the first line of
// M; its continuation finds the count above 56.
TEST(ProCrossReference, RepeatsTheToProAtTheTopOfAPage) {
  Lines input;
  std::string page1 = heading(1);
  for (int i = 1; i <= 27; ++i) {
    std::string name = (i < 10 ? "C0" : "C") + std::to_string(i);
    input.push_back("ENTPRN: " + name);
    page1 += kGap + line(headerOnly(i, name));
  }
  input.push_back("ENTPRN: M");
  std::string page2 = heading(2) + kGap + line("     M          X8");
  for (int k = 1; k <= 8; ++k) {
    std::string name = "X" + std::to_string(k);
    input.push_back("ENTPRN: " + name);
    input.push_back("ENTDPR: M");
    std::string text = headerOnly(28 + k, name);
    page2 += kGap + (k == 8 ? lastLine(text) : line(text));
  }
  page1 += kGap + line("  28 M" + std::string(10, ' ') +
                       "X1       X2       X3       X4       X5       X6"
                       "       X7");
  expectReport(input, page1 + page2);
}

// 10001 PROs, one line each: page 1 holds 28 groups, every later page 29
// (at most 58 counted lines). Page numbers wrap modulo 100 and the 10000th
// header is numbered 0000, shown as blanks. The headers come in descending
// order of their names, and the same report comes out of a sort that goes
// through its work file.
TEST(ProCrossReference, NumbersPagesAndProsModuloTheirWidth) {
  constexpr int kPros = 10001;
  Lines input;
  std::string report;
  int page = 0;
  for (int i = 1; i <= kPros; ++i) {
    std::string name = "P" + std::to_string(100000 + i).substr(1);
    input.push_back("ENTPRN: " + name);
    int index = i - 1;
    if (index == 0 || (index >= 28 && (index - 28) % 29 == 0)) {
      report += heading(++page);
    }
    std::string text = headerOnly((kPros + 1 - i) % 10000, name);
    report += kGap + (i == kPros ? lastLine(text) : line(text));
  }
  ASSERT_GT(page, 200);
  std::reverse(input.begin(), input.end());
  expectReport(input, report);
  {
    SCOPED_TRACE("through the work file");
    expectReport(input, report,
                 {{"DDIN", "APP.CFG"}, {"ZIMSORT_MEMORY", "96K"}});
  }
}

// The configuration is read once, so it may come through a pipe.
TEST(ProCrossReference, ReadsItsInputFromAPipe) {
  TempDir dir;
  ProcessResult r =
      runProgram(programPath("ZIMPPATH"), {{"DDIN", "/dev/stdin"}},
                 dir.path(), config({"INIPRO: MAIN", "ENTPRN: MAIN"}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, heading(1) + kGap + lastLine("   1 MAIN       **INIT**"))
      << visible(r.out);
  EXPECT_TRUE(dir.list().empty());
}

}  // namespace
}  // namespace zim::testing
