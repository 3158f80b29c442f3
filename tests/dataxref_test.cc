// SPDX-License-Identifier: MIT
// ZIMXREXE end to end: the built program reads a small configuration and
// its whole standard output, standard error and exit code are compared
// byte for byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace zim::testing {
namespace {

ProcessResult runXref(std::string_view config) {
  TempDir dir;
  dir.write("APP.CFG", config);
  return runProgram(programPath("ZIMXREXE"), {{"DDIN", "APP.CFG"}},
                    dir.path());
}

// Configuration lines, each ended by CR LF.
std::string cfg(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A report line: `text` padded with blanks to 79 characters, CR LF.
std::string line(std::string_view text) {
  std::string out(text);
  out.resize(79, ' ');
  return out + "\r\n";
}

// The last line of a report: the FF in column 79.
std::string lastLine(std::string_view text) {
  std::string out(text);
  out.resize(78, ' ');
  return out + "\f\r\n";
}

const std::string kBlankLine = " \r\n";
const std::string kFinalLine = "\f\r\n";
const std::string kProname =
    "NUM  DATAITEM  PRONAME  PRONAME  PRONAME  PRONAME  PRONAME  PRONAME  "
    "PRONAME  \r\n";
const std::string kUsedIn =
    "NUM  DATAITEM  USEDINDI USEDINDI USEDINDI USEDINDI USEDINDI USEDINDI "
    "USEDINDI \r\n";
const std::string kDbRecord =
    "NUM  DATAITEM  DBRECORD DBRECORD DBRECORD DBRECORD DBRECORD DBRECORD "
    "DBRECORD \r\n";
const std::string kUnderline =
    "==== ========  ======== ======== ======== ======== ======== ======== "
    "======== \r\n";

// The four header lines of a page; `first` for the report's first page,
// `number` the two characters shown.
std::string header(bool first, std::string_view number,
                   const std::string& heading) {
  std::string title = first ? " \b" : "\f\b";
  title += std::string(27, ' ') + "DATAITEM CROSS REFERENCE" +
           std::string(18, ' ') + "PAGE: " + std::string(number) + "\r\n";
  return title + kBlankLine + heading + kUnderline;
}

void expectReport(const ProcessResult& result, const std::string& expected) {
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, expected) << "got:\n"
                                  << visible(result.out) << "\nwanted:\n"
                                  << visible(expected);
}

TEST(DataXref, NoDataItemGivesOnlyTheFinalLine) {
  const std::vector<std::string> configs = {
      "",
      cfg({"ENTPRN: ORDERS", "ENTODN: CUSTNO", "DSPOUT: %CUSTNO -TOTAL"}),
      cfg({"entdin: CUSTNO", "ENTDIN:CUSTNO", "OTHER:  X"}),
  };
  for (const auto& config : configs) {
    SCOPED_TRACE(visible(config));
    expectReport(runXref(config), kFinalLine);
  }
}

TEST(DataXref, SingleItemWithoutUsers) {
  expectReport(runXref(cfg({"ENTDIN: CUST"})),
               header(true, " 1", kProname) + kBlankLine +
                   line("   1 CUST") + kFinalLine);
}

TEST(DataXref, ItemsWithAndWithoutUsers) {
  // The TOTAL line is printed when the USEDINDI section begins, so the
  // report ends with the FF alone.
  expectReport(runXref(cfg({"ENTDIN: CUSTNO", "ENTDIN: TOTAL",
                            "ENTPRN: ORDERS", "ENTODN: CUSTNO",
                            "ENTPRN: BILLING", "DSPOUT: THE %CUSTNO"})),
               header(true, " 1", kProname) + kBlankLine +
                   line("   1 CUSTNO    BILLING  ORDERS") + kBlankLine +
                   line("   2 TOTAL") + kFinalLine);
}

TEST(DataXref, EightUsersContinueOnASecondLine) {
  std::vector<std::string> lines = {"ENTDIN: X"};
  for (int i = 1; i <= 8; ++i) {
    lines.push_back("ENTPRN: P" + std::to_string(i));
    lines.push_back("ENTODN: X");
  }
  expectReport(
      runXref(cfg(lines)),
      header(true, " 1", kProname) + kBlankLine +
          line("   1 X         P1       P2       P3       P4       P5       "
               "P6       P7") +
          line("               P8") + kFinalLine);
}

TEST(DataXref, EachUserListedOnceAndSecondDefinitionDropped) {
  // P1 names X three times; X is defined twice (numbers 1 and 2), Y is
  // item 3.
  expectReport(
      runXref(cfg({"ENTDIN: X", "ENTDIN: X", "ENTDIN: Y", "ENTPRN: P1",
                   "ENTODN: X", "DSPOUT: %X", "DSPOUT: =X Y"})),
      header(true, " 1", kProname) + kBlankLine + line("   1 X         P1") +
          kBlankLine + line("   3 Y") + kFinalLine);
}

TEST(DataXref, ReferencesNamedTwiceByOneUserAreListedOnce) {
  // P1 names the special HH:MM, the undefined NOPE and the defined X twice
  // each, P2 each of HH:MM and X once: every pair of equal references
  // shows as one, wherever the first of the two was dropped or listed.
  expectReport(
      runXref(cfg({"ENTDIN: X", "ENTPRN: P1",
                   "DSPOUT: HH:MM HH:MM %NOPE %NOPE %X %X", "ENTODN: X",
                   "ENTPRN: P2", "DSPOUT: HH:MM %X"})),
      header(true, " 1", kProname) + kBlankLine +
          line("SPCL HH:MM     P1       P2") + kBlankLine +
          line("   1 X         P1       P2") + kFinalLine);
}

TEST(DataXref, UndefinedAndSpecialNames) {
  // NOPE is defined nowhere and not special: not printed. HH:MM and the
  // two 0x87 bytes are special: listed with SPCL, the bytes as CHECKSUM
  // (after every ASCII name). %HH:MM is a plain reference to HH:MM. No
  // record falls in a later section, so the last line carries the FF.
  expectReport(
      runXref(cfg({"ENTPRN: P1", "DSPOUT: HH:MM %NOPE",
                   "ENTPRN: P2", "DSPOUT: \x87\x87 %HH:MM", "ENTODN: NOPE"})),
      header(true, " 1", kProname) + kBlankLine +
          line("SPCL HH:MM     P1       P2") + kBlankLine +
          lastLine("SPCL CHECKSUM  P2"));
}

TEST(DataXref, AllThreeSectionsWithTwoDatabases) {
  // SUM = CUSTNO + TAX; the first database's first record names
  // CUSTNO, the second database's second record names TAX. The last line
  // of the last section carries the FF.
  expectReport(
      runXref(cfg({"ENTDIN: SUM", "ENTXPR: CUSTNO+TAX*(1-RATE)",
                   "ENTDIN: CUSTNO", "ENTDIN: TAX", "ENTPRN: ORDERS",
                   "ENTODN: SUM", "ENTDBN: SALES", "ENTDBR: KEY %CUSTNO",
                   "ENTDBN: LEDGER", "ENTDBR: PLAIN WORDS",
                   "ENTDBR: AMOUNT-TAX"})),
      header(true, " 1", kProname) + kBlankLine + line("   2 CUSTNO") +
          kBlankLine + line("   1 SUM       ORDERS") + kBlankLine +
          line("   3 TAX") +
          header(false, " 2", kUsedIn) + kBlankLine +
          line("   2 CUSTNO    SUM") + kBlankLine +
          line("   3 TAX       SUM") +
          header(false, " 3", kDbRecord) + kBlankLine +
          line("   2 CUSTNO    DB01R001") + kBlankLine +
          lastLine("   3 TAX       DB02R002"));
}

TEST(DataXref, ReferencesBeforeAnySettingRecord) {
  // Before any setting record references go to PRONAME with a blank user;
  // database records before any database are DB00Rnnn, and the plain
  // reference that sorts ahead of A's definition is not printed.
  expectReport(runXref(cfg({"ENTODN: A", "ENTDBR: %A", "ENTDBR: -A",
                            "ENTDIN: A"})),
               header(true, " 1", kProname) + kBlankLine +
                   line("   1 A         DB00R001 DB00R002") + kFinalLine);
}

TEST(DataXref, ReadsAPipe) {
  TempDir dir;
  ProcessResult result =
      runProgram(programPath("ZIMXREXE"), {{"DDIN", "/dev/stdin"}},
                 dir.path(), cfg({"ENTDIN: CUST"}));
  expectReport(result, header(true, " 1", kProname) + kBlankLine +
                           line("   1 CUST") + kFinalLine);
}

TEST(DataXref, ContinuationStartingAPageRepeatsTheName) {
  // 393 users of X: the first page holds X's first line and 55
  // continuation lines (392 users); the line of the 393rd starts page 2
  // after a blank line and shows the name again, but not the number.
  std::vector<std::string> lines = {"ENTDIN: X"};
  std::vector<std::string> users;
  for (int i = 1; i <= 393; ++i) {
    char user[16];
    std::snprintf(user, sizeof user, "P%03d", i);
    users.push_back(user);
    lines.push_back(std::string("ENTPRN: ") + user);
    lines.push_back("ENTODN: X");
  }
  std::string expected = header(true, " 1", kProname) + kBlankLine;
  for (std::size_t first = 0; first < 392; first += 7) {
    std::string text = first == 0 ? "   1 X         " : std::string(15, ' ');
    for (std::size_t k = first; k < first + 7; ++k) text += users[k] + "     ";
    expected += line(text);
  }
  expected += header(false, " 2", kProname) + kBlankLine +
              line("     X         P393") + kFinalLine;
  expectReport(runXref(cfg(lines)), expected);
}

// `count` data items I00001... defined one after another and used by no
// one: one-line items, 29 to a page, numbered modulo 10000.
std::string onePageItemReport(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) {
    int page = (i - 1) / 29 + 1;
    if ((i - 1) % 29 == 0) {
      char number[3] = "  ";
      if (page % 100 != 0) std::snprintf(number, sizeof number, "%2d", page % 100);
      out += header(page == 1, number, kProname);
    }
    char text[32] = "         ";
    if (i % 10000 != 0) std::snprintf(text, sizeof text, "%4d", i % 10000);
    std::snprintf(text + 4, sizeof text - 4, " I%05d", i);
    out += kBlankLine + line(text);
  }
  return out + kFinalLine;
}

TEST(DataXref, PagesOfOneLineItems) {
  // 30: the 30th item starts page 2. 2901: pages 100 and 101 show "  "
  // and " 1". 10001: the 10000th item's number wraps to 0000 (blanks).
  for (int count : {30, 2901, 10001}) {
    SCOPED_TRACE(count);
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "I%05d", i);
      lines.push_back(std::string("ENTDIN: ") + name);
    }
    ProcessResult result = runXref(cfg(lines));
    std::string expected = onePageItemReport(count);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out == expected)
        << "first difference at byte "
        << std::mismatch(result.out.begin(), result.out.end(),
                         expected.begin(), expected.end())
                   .first -
               result.out.begin();
  }
}

TEST(DataXref, ReportThroughTheSortWorkFile) {
  // A sort memory far below the 8703 references: they go through the
  // work file, the report is the same and the work file is gone.
  std::string config;
  for (int i = 1; i <= 2901; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "I%05d", i);
    config += std::string("ENTDIN: ") + name + "\r\n";
  }
  TempDir dir;
  dir.write("APP.CFG", config);
  ProcessResult result =
      runProgram(programPath("ZIMXREXE"),
                 {{"DDIN", "APP.CFG"}, {"ZIMSORT_MEMORY", "200K"}}, dir.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.out == onePageItemReport(2901));
  EXPECT_EQ(dir.list(), std::vector<std::string>{"APP.CFG"});
}

}  // namespace
}  // namespace zim::testing
