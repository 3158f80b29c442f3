// SPDX-License-Identifier: MIT
// ZIMAREOR and ZIMPREOR end to end: each case runs a built reorganizer in a
// directory of its own on a small configuration and compares DDOUT, the
// console, standard error, the exit code and the files left behind byte
// for byte; DDIN must come out unchanged every time.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

constexpr std::string_view kAreor = "ZIMAREOR";
constexpr std::string_view kPreor = "ZIMPREOR";
const std::string kStore = "ZIMPREOR.$T1";

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A name as the programs see it: 8 characters, blank-padded.
std::string pad(std::string_view name) {
  std::string padded(name);
  padded.resize(8, ' ');
  return padded;
}

// --- the console ---------------------------------------------------------

const std::string kEsc = "\x1b";
const std::string kCrLf = "\r\n";
const std::string kFirstLine = " \r\n";

std::string reading(std::string_view name) {
  return kEsc + "[1A  READING PRO " + pad(name) + blanks(6) + kCrLf;
}
std::string children(std::string_view name) {
  return kEsc + "[1A  FINDING CHILDREN OF " + pad(name) + kCrLf;
}
std::string chain(std::string_view name) {
  return kEsc + "[1A  FINDING PARENT CHAIN FOR " + pad(name) + blanks(9) +
         kCrLf;
}
std::string resequencing(std::string_view name) {
  return kEsc + "[1A  RESEQUENCING PRO " + pad(name) + blanks(22) + kCrLf;
}
std::string deleted(std::string_view name) {
  return blanks(26) + "DELETED ORPHAN PRO " + pad(name) + blanks(4) + kCrLf +
         "  " + kCrLf;
}
const std::string kReadError =
    "FATAL ERROR READ ERROR" + blanks(10) + kCrLf;

std::string limit(std::string_view name) {
  return "MAX UNIQ. DESTINATIONS GT 100 FOR " + pad(name) + kCrLf;
}

std::string count(unsigned value) {
  std::string digits = std::to_string(value);
  return digits.size() < 5 ? std::string(5 - digits.size(), '0') + digits
                           : digits;
}

std::string totals(unsigned recordsIn, unsigned recordsDeleted,
                   unsigned recordsOut, unsigned prosIn, unsigned prosDeleted,
                   unsigned prosOut) {
  return "RECORDS IN:      " + count(recordsIn) + kCrLf +
         "RECORDS DELETED: " + count(recordsDeleted) + kCrLf +
         "RECORDS OUT:     " + count(recordsOut) + kCrLf +
         "PROS IN:         " + count(prosIn) + kCrLf +
         "PROS DELETED:    " + count(prosDeleted) + kCrLf +
         "PROS OUT:        " + count(prosOut) + kCrLf;
}

// The console of a complete run from its sort phase on: the sort's two
// lines, the lines of the orphan PROs it deleted, the closing line and the
// totals.
std::string sortToEnd(const std::string& deletions,
                      const std::string& totalsLines) {
  return kEsc + "[1A  STARTING SORT PHASE" + blanks(20) + kCrLf + kEsc +
         "[1A  FINISHING SORT PHASE" + blanks(19) + kCrLf + deletions + kEsc +
         "[1A  CONFIGURATION REORGANIZED" + blanks(15) + kCrLf + totalsLines;
}

// One line per name, of the kind `line` makes.
std::string each(std::string (*line)(std::string_view),
                 std::initializer_list<std::string_view> names) {
  std::string text;
  for (auto name : names) text += line(name);
  return text;
}
std::string each(std::string (*line)(std::string_view),
                 const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += line(name);
  return text;
}

// --- running -------------------------------------------------------------

struct Expected {
  int exitCode = 0;
  std::string out;
  std::string ddout;  // empty: no DDOUT file may exist
};

void expectRun(std::string_view program, const std::string& input,
               const Expected& expected) {
  SCOPED_TRACE(std::string(program));
  TempDir dir;
  dir.write("IN.CFG", input);
  ProcessResult result = runProgram(programPath(program), kInOut, dir.path());
  EXPECT_EQ(result.exitCode, expected.exitCode);
  expectSameBytes(result.out, expected.out, "standard output");
  expectSameBytes(result.err, "", "standard error");
  EXPECT_TRUE(dir.read("IN.CFG") == input) << "DDIN was changed";
  if (expected.ddout.empty()) {
    // An early end leaves the store behind and never creates DDOUT.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"IN.CFG", kStore}));
  } else {
    expectSameBytes(dir.read("OUT.CFG"), expected.ddout, "DDOUT");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"IN.CFG", "OUT.CFG"}));
  }
}

void expectBoth(const std::string& input, const Expected& expected) {
  expectRun(kAreor, input, expected);
  expectRun(kPreor, input, expected);
}

// --- the walk and the order of the groups --------------------------------

// A leads to B and ERRORC, B to D; C's name begins with ERROR. A gets 1,
// B 2, ERRORC 90003; D stays unnumbered and is deleted.
TEST(ReorgTest, NumberingExampleInBothOrders) {
  const std::string input = config({
      "HEADER1", "INIPRO: A",
      "ENTPRN: D", "TEXT OF D",
      "ENTPRN: ERRORC",
      "ENTPRN: B", "ENTDPR: D",
      "ENTPRN: A", "ENTDPR: B", "EPRINM: ERRORC", "ENTDPR: B",
      "MORPRO? N", "TRAILER",
  });
  const std::string out =
      kFirstLine + each(reading, {"D", "ERRORC", "B", "A"}) +
      each(children, {"B", "D", "ERRORC"}) + each(chain, {"A", "B", "ERRORC"}) +
      each(resequencing, {"D", "ERRORC", "B", "A"}) +
      sortToEnd(deleted("D"), totals(13, 2, 11, 4, 1, 3));
  // By name and by number (A 00001 with the records before it, B 00002,
  // ERRORC 90003) the order is the same here; "MORPRO? N" in A's group
  // starts the trailer, so B and ERRORC come before it.
  const std::string expectedOut = written({
      "HEADER1", "INIPRO: A",
      "ENTPRN: A", "ENTDPR: B", "EPRINM: ERRORC", "ENTDPR: B",
      "ENTPRN: B", "ENTDPR: D", "ENTPRN: ERRORC",
      "MORPRO? N", "TRAILER",
  });
  expectBoth(input, {0, out, expectedOut});
}

// M leads to B and B back to M: M gets 1, B 2, and the walk ends on M.
// ZIMAREOR writes B before M, ZIMPREOR M before B.
TEST(ReorgTest, CycleAndTheTwoOrders) {
  const std::string input = config({
      "ENTPRN: M", "ENTDPR: B", "INIPRO: M",
      "ENTPRN: B", "ENTDPR: M", "ENTDPR: B",
  });
  const std::string out =
      kFirstLine + each(reading, {"M", "B"}) + children("B") +
      each(chain, {"M", "B"}) + each(resequencing, {"M", "B"}) +
      sortToEnd("", totals(6, 0, 6, 2, 0, 2));
  expectRun(kAreor, input,
            {0, out,
             written({"ENTPRN: B", "ENTDPR: M", "ENTDPR: B", "ENTPRN: M",
                      "ENTDPR: B", "INIPRO: M"})});
  expectRun(kPreor, input,
            {0, out,
             written({"ENTPRN: M", "ENTDPR: B", "INIPRO: M", "ENTPRN: B",
                      "ENTDPR: M", "ENTDPR: B"})});
}

// Without initial PROs nothing is numbered: only the records before the
// first header and the trailer remain.
TEST(ReorgTest, NoInitialProDeletesEveryPro) {
  const std::string input = config({
      "FIRST", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B", "ENTDPR: A",
      "MORPRO? n", "LAST",
  });
  expectBoth(input,
             {0,
              kFirstLine + each(reading, {"A", "B"}) +
                  each(resequencing, {"A", "B"}) +
                  sortToEnd(deleted("A") + deleted("B"),
                            totals(7, 4, 3, 2, 2, 0)),
              written({"FIRST", "MORPRO? n", "LAST"})});
}

TEST(ReorgTest, NoProHeader) {
  // Every record keeps its place; destinations before any header are
  // ignored.
  expectBoth(config({"A", "ENTDPR: X", "MORPRO? N", "B", "C"}),
             {0,
              kFirstLine + sortToEnd("", totals(5, 0, 5, 0, 0, 0)),
              written({"A", "ENTDPR: X", "MORPRO? N", "B", "C"})});
  // An initial PRO that is no PRO of the store.
  expectBoth(config({"A", "INIPRO: X"}), {64, kFirstLine + kReadError, ""});
}

// Two initial PROs that do not reach each other: the second continues the
// counter. P1 <-> Q1 and P2 <-> Q2.
TEST(ReorgTest, TwoInitialProsApart) {
  const std::string input = config({
      "INIPRO: P2", "INIPRO: P1",
      "ENTPRN: P1", "ENTDPR: Q1", "ENTPRN: Q1", "ENTDPR: P1",
      "ENTPRN: P2", "ENTDPR: Q2", "ENTPRN: Q2", "ENTDPR: P2",
  });
  const std::string out =
      kFirstLine + each(reading, {"P1", "Q1", "P2", "Q2"}) +
      each(children, {"Q1", "Q2", "P1"}) +
      each(chain, {"P2", "Q2", "P1", "Q1"}) +
      each(resequencing, {"P1", "Q1", "P2", "Q2"}) +
      sortToEnd("", totals(10, 0, 10, 4, 0, 4));
  expectRun(kAreor, input,
            {0, out,
             written({"INIPRO: P2", "INIPRO: P1", "ENTPRN: P1", "ENTDPR: Q1",
                      "ENTPRN: P2", "ENTDPR: Q2", "ENTPRN: Q1", "ENTDPR: P1",
                      "ENTPRN: Q2", "ENTDPR: P2"})});
  expectRun(kPreor, input,
            {0, out,
             written({"INIPRO: P2", "INIPRO: P1", "ENTPRN: P2", "ENTDPR: Q2",
                      "ENTPRN: Q2", "ENTDPR: P2", "ENTPRN: P1", "ENTDPR: Q1",
                      "ENTPRN: Q1", "ENTDPR: P1"})});
}

// The fatal "READ ERROR": the line above it shows how far the run got.
TEST(ReorgTest, MissingProIsFatal) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string out;
  };
  const std::string loadAB = kFirstLine + each(reading, {"A", "B"});
  const Case cases[] = {
      {"dangling destination of a PRO no initial PRO reaches",
       {"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B", "ENTDPR: A",
        "ENTPRN: C", "ENTDPR: NOWHERE"},
       kFirstLine + each(reading, {"A", "B", "C"}) + children("B") +
           children("C") + kReadError},
      {"destination record without a name",
       {"INIPRO: A", "ENTPRN: A", "ENTDPR: "}, kFirstLine + reading("A") +
                                                   kReadError},
      {"second initial PRO below the first",
       {"INIPRO: A", "INIPRO: B", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B",
        "ENTDPR: A"},
       loadAB + children("B") + chain("A") + chain("B") + kReadError},
      {"initial PRO without destinations reached as a destination",
       {"INIPRO: A", "INIPRO: B", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B"},
       loadAB + children("B") + chain("A") + kReadError},
      // The climb from *INIT* would find the marker "*INIT*  " in its own
      // parentName and go on for ever.
      {"a PRO named *INIT* among the initial PROs",
       {"INIPRO: R", "INIPRO: *INIT*", "ENTPRN: R", "ENTDPR: *INIT*",
        "ENTPRN: *INIT*"},
       kFirstLine + each(reading, {"R", "*INIT*"}) + children("*INIT*") +
           chain("R") + kReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectBoth(config(c.lines), {64, c.out, ""});
  }
}

// A PRO that the walk reaches along two paths is numbered once, on the
// first; a PRO listed twice as initial is walked once.
TEST(ReorgTest, SharedChildAndRepeatedInitialPro) {
  const std::string input = config({
      "INIPRO: A", "INIPRO: A",
      "ENTPRN: A", "ENTDPR: B", "ENTDPR: C",
      "ENTPRN: B", "ENTDPR: S", "ENTPRN: C", "ENTDPR: S",
      "ENTPRN: S", "ENTDPR: A",
  });
  const std::string out =
      kFirstLine + each(reading, {"A", "B", "C", "S"}) +
      each(children, {"B", "C", "S"}) + each(chain, {"A", "B", "S", "C"}) +
      each(resequencing, {"A", "B", "C", "S"}) +
      sortToEnd("", totals(11, 0, 11, 4, 0, 4));
  expectRun(kPreor, input,
            {0, out,
             written({"INIPRO: A", "INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                      "ENTDPR: C", "ENTPRN: B", "ENTDPR: S", "ENTPRN: S",
                      "ENTDPR: A", "ENTPRN: C", "ENTDPR: S"})});
}

// --- the load pass -------------------------------------------------------

std::vector<std::string> destinationPros(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    std::string digits = std::to_string(i);
    names.push_back("D" + std::string(3 - digits.size(), '0') + digits);
  }
  return names;
}

TEST(ReorgTest, HundredUniqueDestinationsLoadAndTheNextFails) {
  const std::vector<std::string> dests = destinationPros(100);
  std::vector<std::string> lines = {"ENTPRN: A"};
  // 150 destination records over the same 100 names, one of them A itself.
  for (int i = 0; i < 150; ++i) {
    lines.push_back((i % 2 ? "EPRINM: " : "ENTDPR: ") + dests[i % 100]);
  }
  lines.push_back("ENTDPR: A");
  for (const auto& d : dests) lines.push_back("ENTPRN: " + d);
  std::vector<std::string> all = {"A"};
  all.insert(all.end(), dests.begin(), dests.end());
  std::string deletions;
  for (const auto& name : all) deletions += deleted(name);
  expectBoth(config(lines),
             {0,
              kFirstLine + each(reading, all) + each(resequencing, all) +
                  sortToEnd(deletions, totals(252, 252, 0, 101, 101, 0)),
              written({})});

  // A 101st name: the limit failure names the PRO, return code 16.
  lines.insert(lines.begin() + 151, "ENTDPR: D101");
  expectBoth(config(lines),
             {16, kFirstLine + reading("A") + limit("A"), ""});
}

// Both headers count and show a line; only the first one's destinations
// are stored (C, the second's, is no PRO and is never looked up); both
// groups get A's key and come out together in input order.
TEST(ReorgTest, DuplicateProHeaders) {
  const std::string input = config({
      "INIPRO: A",
      "ENTPRN: A", "ENTDPR: B", "FIRST A",
      "ENTPRN: B", "ENTDPR: A",
      "ENTPRN: A", "ENTDPR: C", "SECOND A",
  });
  const std::string out =
      kFirstLine + each(reading, {"A", "B", "A"}) + children("B") +
      each(chain, {"A", "B"}) + each(resequencing, {"A", "B", "A"}) +
      sortToEnd("", totals(9, 0, 9, 3, 0, 3));
  expectBoth(input, {0, out,
                     written({"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "FIRST A",
                              "ENTPRN: A", "ENTDPR: C", "SECOND A", "ENTPRN: B",
                              "ENTDPR: A"})});
}

// --- the resequencing pass -----------------------------------------------

// "MORPRO? N" inside an orphan's group starts a trailer that survives;
// "MORPRO? Y" stays in its group, and goes with it.
TEST(ReorgTest, TrailerInsideAnOrphanAndAnswerYes) {
  const std::string input = config({
      "INIPRO: A",
      "ENTPRN: A", "ENTDPR: B", "MORPRO? Y",
      "ENTPRN: X", "MORPRO? Y", "X ONLY", "MORPRO? No", "KEPT",
      "ENTPRN: B", "ENTDPR: A",
  });
  const std::string out =
      kFirstLine + each(reading, {"A", "X", "B"}) + each(children, {"B", "X"}) +
      each(chain, {"A", "B"}) + each(resequencing, {"A", "X", "B"}) +
      sortToEnd(deleted("X"), totals(11, 3, 8, 3, 1, 2));
  expectBoth(input, {0, out,
                     written({"INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                              "MORPRO? Y", "ENTPRN: B", "ENTDPR: A",
                              "MORPRO? No", "KEPT"})});
}

// In ZIMAREOR the key of the PRO "0" equals the key of the orphans, so it
// is deleted although numbered; ZIMPREOR keeps it.
TEST(ReorgTest, ProNamedZero) {
  const std::string input = config({
      "INIPRO: 0", "ENTPRN: 0", "ENTDPR: B", "ENTPRN: B", "ENTDPR: 0",
  });
  const std::string load = kFirstLine + each(reading, {"0", "B"}) +
                           children("B") + each(chain, {"0", "B"}) +
                           each(resequencing, {"0", "B"});
  expectRun(kAreor, input,
            {0, load + sortToEnd(deleted("0"), totals(5, 2, 3, 2, 1, 1)),
             written({"INIPRO: 0", "ENTPRN: B", "ENTDPR: 0"})});
  expectRun(kPreor, input,
            {0, load + sortToEnd("", totals(5, 0, 5, 2, 0, 2)),
             written({"INIPRO: 0", "ENTPRN: 0", "ENTDPR: B", "ENTPRN: B",
                      "ENTDPR: 0"})});
}

// Short lines come back as they were read; a line of 3000 characters
// comes back with its first 2048.
TEST(ReorgTest, ShortAndLongLines) {
  std::string longLine = "LONG:";
  for (int i = 0; longLine.size() < 3000; ++i) longLine += char('A' + i % 26);
  const std::string input = config({
      "", "X", "ENTPRN:", "ENTDPR:", "INIPRO:", longLine, "TAG:    NAME9",
  });
  // "ENTPRN:" is the PRO of 8 blanks, its own destination and an initial
  // PRO: without destinations it stays unnumbered and goes with its records.
  const std::string out = kFirstLine + reading("") + resequencing("") +
                          sortToEnd(deleted(""), totals(7, 5, 2, 1, 1, 0));
  expectBoth(input, {0, out, written({"", "X"})});
  expectBoth(config({"", "X", longLine, "TAG: A"}),
             {0,
              kFirstLine + sortToEnd("", totals(4, 0, 4, 0, 0, 0)),
              written({"", "X", longLine.substr(0, 2048), "TAG: A"})});
}

// An output that keeps trailing blanks gets each line padded with blanks
// to the whole 2048 characters.
TEST(ReorgTest, OutputThatKeepsTrailingBlanks) {
  TempDir dir;
  dir.write("IN.CFG", config({"X", "Y  "}));
  ProcessResult result = runProgram(programPath(kPreor),
                                    {{"DDIN", "IN.CFG"}, {"DDOUT", "OUT.CFG[u]"}},
                                    dir.path());
  EXPECT_EQ(result.exitCode, 0);
  expectSameBytes(dir.read("OUT.CFG"),
                  "X" + blanks(2047) + "\r\nY" + blanks(2047) + "\r\x1a",
                  "DDOUT");
}

// --- beyond the 5-digit counts -------------------------------------------

// With more than 100000 records the record numbers wrap; every group must
// still keep its records in input order.
TEST(ReorgTest, GroupsKeepTheirOrderBeyond100000Records) {
  std::vector<std::string> lines = {"BEFORE", "ENTPRN: B", "ENTDPR: A",
                                    "INIPRO: A", "ENTPRN: A", "ENTDPR: B"};
  for (int i = 0; i < 100100; ++i) lines.push_back("R" + std::to_string(i));
  lines.push_back("MORPRO? N");
  lines.push_back("AFTER");
  std::vector<std::string> expected = {"BEFORE", "ENTPRN: A", "ENTDPR: B"};
  expected.insert(expected.end(), lines.begin() + 6, lines.end() - 2);
  expected.insert(expected.end(), {"ENTPRN: B", "ENTDPR: A", "INIPRO: A",
                                   "MORPRO? N", "AFTER"});
  const unsigned records = static_cast<unsigned>(lines.size());
  const std::string out =
      kFirstLine + each(reading, {"B", "A"}) + children("B") +
      each(chain, {"A", "B"}) + each(resequencing, {"B", "A"}) +
      sortToEnd("", totals(records, 0, records, 2, 0, 2));
  expectBoth(config(lines), {0, out, written(expected)});
}

// A chain P00001 -> ... -> Pn -> ERRORX: the counter reaches n + 1 at
// ERRORX. At 10000, 90000 + 10000 would be "00000" and ERRORX an orphan.
TEST(ReorgTest, SequenceNumbersThatOverflowEndTheRun) {
  for (int n : {9998, 9999}) {
    SCOPED_TRACE(n);
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
      std::string digits = std::to_string(i);
      names.push_back("P" + std::string(5 - digits.size(), '0') + digits);
    }
    std::vector<std::string> lines = {"INIPRO: P00001"};
    std::vector<std::string> chained = names;
    chained.push_back("ERRORX");
    for (int i = 0; i < n; ++i) {
      lines.push_back("ENTPRN: " + names[i]);
      lines.push_back("ENTDPR: " + chained[i + 1]);
    }
    lines.push_back("ENTPRN: ERRORX");
    lines.push_back("ENTDPR: P00001");
    std::string load = kFirstLine + each(reading, chained);
    for (std::size_t i = 1; i < chained.size(); ++i) load += children(chained[i]);
    load += each(chain, chained);
    if (n == 9999) {
      expectRun(kPreor, config(lines),
                {64, load + "FATAL ERROR SEQUENCE NO OVERFLOW" + kCrLf, ""});
      continue;
    }
    // At 9999, ERRORX gets 99999 and comes last.
    std::vector<std::string> expected(lines.begin(), lines.end() - 2);
    expected.push_back("ENTPRN: ERRORX");
    expected.push_back("ENTDPR: P00001");
    const unsigned records = static_cast<unsigned>(lines.size());
    expectRun(kPreor, config(lines),
              {0,
               load + each(resequencing, chained) +
                   sortToEnd("", totals(records, 0, records, n + 1, 0, n + 1)),
               written(expected)});
  }
}

// More initial PROs than the 128 a fixed table would hold: every one is
// walked, each Ik with its partner Jk.
TEST(ReorgTest, MoreThan128InitialPros) {
  std::vector<std::string> lines;
  std::vector<std::string> names;
  std::string walk;
  for (int k = 100; k < 230; ++k) {
    std::string i = "I" + std::to_string(k), j = "J" + std::to_string(k);
    lines.push_back("INIPRO: " + i);
    names.push_back(i);
    names.push_back(j);
    walk += chain(i) + chain(j);
  }
  for (int k = 100; k < 230; ++k) {
    std::string i = "I" + std::to_string(k), j = "J" + std::to_string(k);
    for (auto l : {"ENTPRN: " + i, "ENTDPR: " + j, "ENTPRN: " + j,
                   "ENTDPR: " + i}) {
      lines.push_back(l);
    }
  }
  // The scans after the first initial PRO find every other PRO, in key
  // order from I101 on, then I100's partner J100 and the rest.
  std::string found;
  for (int k = 101; k < 230; ++k) found += children("I" + std::to_string(k));
  for (int k = 100; k < 230; ++k) found += children("J" + std::to_string(k));
  const unsigned records = static_cast<unsigned>(lines.size());
  expectRun(kPreor, config(lines),
            {0,
             kFirstLine + each(reading, names) + found + walk +
                 each(resequencing, names) +
                 sortToEnd("", totals(records, 0, records, 260, 0, 260)),
             written(lines)});
}

}  // namespace
}  // namespace zim::testing
