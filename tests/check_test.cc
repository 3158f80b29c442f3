// SPDX-License-Identifier: MIT
// ZIMCHECK end to end: its diagnostics on standard output, the summary on
// standard error and the exit code, byte for byte, for a small
// configuration per check; its options, its one-line errors, the
// configuration bound like the suite's, JSON, and the PRO graph.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/check_support.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

// The PROs D1 to D101, each with the destination A.
void addDestinationPros(std::vector<std::string>& lines) {
  // The destination A does two jobs: it lets the walk number each D once it is reached, as a PRO
  // without destinations stays an orphan unless its name begins with "ERROR", and it adds no name
  // that dangles. The caller's own records must therefore hold a header for A.
  for (int i = 1; i <= 101; ++i) {
    lines.push_back("ENTPRN: D" + std::to_string(i));
    lines.push_back("ENTDPR: A");
  }
}

// A PRO with 101 unique destinations, each a PRO of the file.
std::string tooManyDestinations() {
  // INIPRO and ENTPRN are records 1 and 2, so destination Di stands on record i + 2. D101, the
  // first beyond the 100 that are held, is on record 103, the place the expected message gives.
  std::vector<std::string> lines{"INIPRO: A", "ENTPRN: A"};
  for (int i = 1; i <= 101; ++i)
    lines.push_back("ENTDPR: D" + std::to_string(i));
  // A repeated name must not raise the count: there are now 102 ENTDPR records, and the expected
  // message still says 101 unique destinations.
  lines.push_back("ENTDPR: D5");
  addDestinationPros(lines);
  return config(lines);
}

// Two trailers of 50 and 51 destinations after the PROs A and B, each a
// PRO D1 to D101 of the file, and a destination of A that names the
// orphan OLD: a reorganization keeps 52 destinations for A and B each, and
// writes both trailers after the PRO it writes last.
std::string trailersBeyondTheLimit() {
  // These are records 1 to 5. OLD will have no destination and so no number: its group is dropped
  // while the ENTDPR record of A that names it stays. A second run would end with READ ERROR on
  // that name if its load did not stop first.
  std::vector<std::string> lines{"INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                                 "ENTDPR: OLD", "MORPRO? N"};
  // D1 to D50 become records 6 to 55, in the trailer of A, and D51 to D101 records 59 to 109, in
  // the trailer of B. The first load counts them for the PRO they follow: A holds B, OLD and 50
  // more, B holds A and 51 more, so both stay well below 100.
  for (int i = 1; i <= 101; ++i) {
    // The header of B has to be pushed before D51, not after it, so that D51 opens the second
    // trailer. At i = 51 this adds records 56 to 58.
    if (i == 51) {
      for (const char* line : {"ENTPRN: B", "ENTDPR: A", "MORPRO? N"}) {
        lines.push_back(line);
      }
    }
    lines.push_back("ENTDPR: D" + std::to_string(i));
  }
  // OLD is record 110, and the header of Di then falls on record 109 + 2i: 209 for D50 and 307 for
  // D99, the places that the two expected limit warnings give.
  lines.push_back("ENTPRN: OLD");
  addDestinationPros(lines);
  return config(lines);
}

// A chain of 9999 PROs that ends in an "ERROR" PRO: that one would get
// 90000 plus 10000, which 5 digits show as 00000.
std::string sequenceOverflow() {
  // After the INIPRO record the header of Pi is record 2i and its destination record 2i + 1.
  // ERRORX therefore stands on record 20000, where the overflow is expected.
  std::vector<std::string> lines{"INIPRO: P1"};
  for (int i = 1; i <= 9999; ++i) {
    lines.push_back("ENTPRN: P" + std::to_string(i));
    // One destination per PRO keeps the walk a straight line, so Pi gets number i and the counter
    // stands at 9999 when P9999 leads on to ERRORX. One PRO fewer would give ERRORX 99999, a
    // number that still fits, and the walk would end well.
    lines.push_back(i < 9999 ? "ENTDPR: P" + std::to_string(i + 1)
                             : "ENTDPR: ERRORX");
  }
  // ERRORX has no destination, so under an ordinary name it would never be numbered. The walk
  // numbers a PRO whose name begins with "ERROR" as soon as a destination reaches it, and that is
  // what brings on the overflow.
  lines.push_back("ENTPRN: ERRORX");
  return config(lines);
}

// One configuration with all that the check must give for it: `out` is the whole of standard
// output, `err` the summary on standard error. `name` serves to tell the cases apart in a failure.
struct Case {
  const char* name;
  std::string input;
  std::string out;
  int exitCode;
  std::string err;
};

// The check runs inside `dir`, so files are given by bare names and the expected messages hold
// "app.cfg" rather than a temporary path that changes from run to run. With the default `env` no
// DDIN or UT-S-DDIN set around the tests reaches the check.
ProcessResult checkIn(const TempDir& dir,
                      const std::vector<std::string>& arguments,
                      const Environment& env = {}) {
  return runCheck(arguments, env, dir.path());
}

// Compares the three results of a run in full, not by a part of the text, so a change to the
// wording of a diagnostic has to be made in the expected strings too. A wrong standard error does
// not keep the exit code from being compared.
void expectRun(const ProcessResult& r, const std::string& out, int exitCode,
               const std::string& err) {
  expectSameBytes(r.out, out, "standard output");
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.exitCode, exitCode);
}

// In this table the exit code follows the severities: 1 as soon as one finding is an error, 0 when
// there are warnings or nothing. Findings come in the order of their records, not by kind:
// EarlyEndMark expects the dangling destination on record 3 before the mark on record 4.
// DanglingWithoutInitialPro shows that a missing name alone is no error: the destination check
// starts from the initial PROs, so with none of them nothing is looked up and the reorganizers end
// well.
TEST(Check, EachCheckOnASmallConfiguration) {
  // Some inputs are measured. LongLines has 8 + 2041 = 2049, 1041 and 1040 characters, one past
  // each limit and one exactly at the lower limit, which gives no finding. LfLineEnds is 20
  // characters read as one record, so the 8 characters of the name run over the LF into "ENTDPR".
  // In EarlyEndMark the literal is split after \x1A because the E that follows is a hex digit and
  // would be taken into the escape. InitialProReached fails since B carries the initial marker as
  // its parent, so the walk has no way back to A.
  const Case cases[] = {
      {"Clean",
       config(
           {"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B", "ENTDPR: A"}),
       "", 0, "0 errors, 0 warnings in app.cfg\n"},
      {"DanglingDestination",
       config({"INIPRO: A", "ENTPRN: A", "ENTDPR: ORDFORM", "ENTDPR: A"}),
       R"x(app.cfg:3: error: destination "ORDFORM " of PRO "A       " names no PRO: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [dangling-destination]
)x",
       1, "1 error, 0 warnings in app.cfg\n"},
      {"DanglingWithoutInitialPro", config({"ENTPRN: A", "ENTDPR: X"}),
       R"x(app.cfg:1: warning: PRO "A       " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 2 records (lines 1 to 2) [orphan]
)x",
       0, "0 errors, 1 warning in app.cfg\n"},
      {"MissingInitialPro", config({"INIPRO: MAIN", "ENTPRN: A", "ENTDPR: A"}),
       R"x(app.cfg:1: error: initial PRO "MAIN    " names no PRO: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [missing-initial-pro]
)x",
       1, "1 error, 0 warnings in app.cfg\n"},
      {"InitialProReached",
       config({"INIPRO: A", "INIPRO: B", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B",
               "ENTDPR: A"}),
       R"x(app.cfg:2: error: the numbering walk reaches initial PRO "B       " as a destination before its own walk is done, and cannot climb back from it: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [initial-pro-reached]
)x",
       1, "1 error, 0 warnings in app.cfg\n"},
      {"TooManyDestinations", tooManyDestinations(),
       R"x(app.cfg:2: error: PRO "A       " has 101 unique destinations, the 101st at line 103: ZIMAREOR and ZIMPREOR hold 100 and end with "MAX UNIQ. DESTINATIONS GT 100 FOR" and its name (exit code 16) [too-many-destinations]
)x",
       1, "1 error, 0 warnings in app.cfg\n"},
      {"SequenceOverflow", sequenceOverflow(),
       R"x(app.cfg:20000: error: the numbering walk reaches PRO "ERRORX  " with no 5-digit sequence number left that is not given already: ZIMAREOR and ZIMPREOR end with "FATAL ERROR SEQUENCE NO OVERFLOW" (exit code 64) [sequence-overflow]
)x",
       1, "1 error, 0 warnings in app.cfg\n"},
      {"LfLineEnds", "ENTPRN: A\nENTDPR: B\n",
       R"x(app.cfg:1: error: the lines end in LF alone, without CR: every program of the suite reads 20 characters with 2 LFs in them as this one record [lf-line-ends]
app.cfg:1: warning: PRO "A\x0AENTDPR" gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 1 record (line 1) [orphan]
)x",
       1, "1 error, 1 warning in app.cfg\n"},
      {"LongLines",
       config({"COMMNT: " + std::string(2041, 'x'),
               "COMMNT: " + std::string(1033, 'y'),
               "COMMNT: " + std::string(1032, 'z')}),
       R"x(app.cfg:1: error: the line is 2049 characters long: ZIMAREOR, ZIMPREOR and ZIMREEXE cut it to 2048, ZIMXREXE and ZIMPPATH to 1040 [long-line]
app.cfg:2: warning: the line is 1041 characters long: ZIMXREXE and ZIMPPATH cut it to 1040 [long-line]
)x",
       1, "1 error, 1 warning in app.cfg\n"},
      {"EarlyEndMark",
       "INIPRO: A\r\nENTPRN: A\r\nENTDPR: B\r\n\x1A"
       "ENTPRN: B\r\nENTDPR: A\r\n",
       R"x(app.cfg:3: error: destination "B       " of PRO "A       " names no PRO: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [dangling-destination]
app.cfg:4: error: a Ctrl-Z stands before the end of the file: every program of the suite stops reading there, which hides 22 bytes in 2 lines after it [early-end-mark]
)x",
       1, "2 errors, 0 warnings in app.cfg\n"},
      {"EndMarkAtTheEnd",
       written(
           {"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B", "ENTDPR: A"}),
       "", 0, "0 errors, 0 warnings in app.cfg\n"},
      {"Orphan",
       config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B", "ENTDPR: A",
               "ENTPRN: OLD", "DSPOUT: x", "ENTDPR: A", "MORPRO? N",
               "ENTDPR: B"}),
       R"x(app.cfg:6: warning: PRO "OLD     " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 3 records (lines 6 to 8) [orphan]
)x",
       0, "0 errors, 1 warning in app.cfg\n"},
      {"DanglingAfterReorganization",
       config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "ENTDPR: C", "ENTPRN: B",
               "ENTDPR: A", "ENTPRN: C"}),
       R"x(app.cfg:4: warning: destination "C       " names a PRO that ZIMAREOR and ZIMPREOR delete as an orphan and keep this record: a second reorganization of their output by the same program ends with "FATAL ERROR READ ERROR" (exit code 64) [dangling-after-reorganization]
app.cfg:7: warning: PRO "C       " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 1 record (line 7) [orphan]
)x",
       0, "0 errors, 2 warnings in app.cfg\n"},
      // The second run's load ends it before the destination of OLD is
      // looked up.
      {"TooManyDestinationsAfterReorganization", trailersBeyondTheLimit(),
       R"x(app.cfg:110: warning: PRO "OLD     " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 1 record (line 110) [orphan]
app.cfg:209: warning: in the order that ZIMPREOR writes, the load of a second reorganization gives PRO "D50     " 101 unique destinations, the 101st at line 109 (the destinations of every trailer count for the PRO written last): it ends with "MAX UNIQ. DESTINATIONS GT 100 FOR" and its name (exit code 16) [too-many-destinations-after-reorganization]
app.cfg:307: warning: in the order that ZIMAREOR writes, the load of a second reorganization gives PRO "D99     " 101 unique destinations, the 101st at line 109 (the destinations of every trailer count for the PRO written last): it ends with "MAX UNIQ. DESTINATIONS GT 100 FOR" and its name (exit code 16) [too-many-destinations-after-reorganization]
)x",
       0, "0 errors, 3 warnings in app.cfg\n"},
      {"DuplicatePro",
       config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B", "ENTDPR: A",
               "ENTPRN: A", "ENTDPR: C"}),
       R"x(app.cfg:6: warning: PRO "A       " has a header at line 2 already: ZIMAREOR and ZIMPREOR read the destinations of the first header only and write the two groups as one [duplicate-pro]
)x",
       0, "0 errors, 1 warning in app.cfg\n"},
      {"UndefinedAndUnusedItems",
       config({"ENTDIN: X", "ENTDIN: Y", "ENTXPR: =X+Z*2",
               "DSPOUT: TOTAL %Z AT HH:MM"}),
       R"x(app.cfg:2: warning: data item "Y       " is defined but never used: ZIMXREXE's report lists it without a user [unused-item]
app.cfg:3: warning: data item "Z       " is used here and 1 more time but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
app.cfg:4: warning: data item "TOTAL   " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
app.cfg:4: warning: data item "AT      " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
)x",
       0, "0 errors, 4 warnings in app.cfg\n"},
      {"MovedItem",
       config({"SYSNAM: X", "ENTPRN: A", "ADDADI? yes", "ENTDIN: LATE",
               "ENTXPR: LATE"}),
       R"x(app.cfg:2: warning: PRO "A       " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 4 records (lines 2 to 5) [orphan]
app.cfg:3: warning: data item "LATE    " (line 4) is defined after the PRO part has begun: ZIMREEXE moves it up to the data items and writes "ADDADI? yes" in place of this record [moved-item]
)x",
       0, "0 errors, 2 warnings in app.cfg\n"},
      {"NotMovedAfterAHeaderOnTheFirstLine",
       config({"ENTPRN: A", "ADDADI? yes", "ENTDIN: LATE", "ENTXPR: LATE"}),
       R"x(app.cfg:1: warning: PRO "A       " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 4 records (lines 1 to 4) [orphan]
)x",
       0, "0 errors, 1 warning in app.cfg\n"},
      {"UnknownTags",
       config({"SYSNAM: OK", "entprn: A", "ENTDPR:B", "X", "", "MORPRO: N"}),
       R"x(app.cfg:2: warning: the record begins with "entprn: ", which is not a tag (six capital letters, ":" or "?", a blank) but close to "ENTPRN: ": every program of the suite passes the record over [unknown-tag]
app.cfg:3: warning: the record begins with "ENTDPR:B", which is not a tag (six capital letters, ":" or "?", a blank) but close to "ENTDPR: ": every program of the suite passes the record over [unknown-tag]
app.cfg:4: warning: the record begins with "X       ", which is not a tag (six capital letters, ":" or "?", a blank): every program of the suite passes the record over [unknown-tag]
app.cfg:6: warning: the record begins with "MORPRO: ", which is no tag of the suite but close to "MORPRO? ": every program of the suite passes the record over [unknown-tag]
)x",
       0, "0 errors, 4 warnings in app.cfg\n"},
  };
  // Failures are reported from inside expectRun, at the same place for each case, so the trace
  // with the case's name is what tells which configuration went wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps the listing below exact: a file left by an earlier case
    // would look like one that the check wrote.
    TempDir dir;
    dir.write("app.cfg", c.input);
    expectRun(checkIn(dir, {"app.cfg"}), c.out, c.exitCode, c.err);
    // The check writes nothing.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"app.cfg"});
  }
}

// The errors that end a reorganization early are the runs that end so.
TEST(Check, ErrorsAreTheRunsThatEndEarly) {
  // `exitCode` is that of the reorganizer, not of the check: 16 for too many destinations, 64 for
  // a fatal error, 0 for a run that ends well.
  struct Run {
    std::string input;
    int exitCode;
  };
  // The last two inputs differ in the INIPRO record alone. With it ORDFORM is looked up and the
  // run ends with 64; without it there is no PRO to start from, A is dropped as an orphan, and the
  // run ends with 0.
  const Run runs[] = {
      {tooManyDestinations(), 16},
      {sequenceOverflow(), 64},
      {config({"INIPRO: A", "INIPRO: B", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B",
               "ENTDPR: A"}),
       64},
      {config({"INIPRO: A", "ENTPRN: A", "ENTDPR: ORDFORM"}), 64},
      {config({"ENTPRN: A", "ENTDPR: ORDFORM"}), 0},
  };
  for (const Run& run : runs) {
    TempDir dir;
    dir.write("app.cfg", run.input);
    ProcessResult checked = checkIn(dir, {"app.cfg"});
    // The same file goes to the real program, which takes its names from DDIN and DDOUT and not
    // from arguments. This ties the severities to what a run does: were the rules of the walk to
    // change in one place, the two exit codes would part here.
    ProcessResult reorganized =
        runProgram(programPath("ZIMPREOR"),
                   {{"DDIN", "app.cfg"}, {"DDOUT", "out.cfg"}}, dir.path());
    EXPECT_EQ(reorganized.exitCode, run.exitCode);
    // The check has one code for errors, so 16 and 64 both answer to 1. A run that ends with 0 may
    // still have warnings, which leave the check at 0.
    EXPECT_EQ(checked.exitCode, run.exitCode == 0 ? 0 : 1);
  }
}

// The PRO that a second reorganization cannot hold is the one it names.
TEST(Check, SecondRunsThatEndAtTheLimit) {
  // `pro` is padded to the 8 characters of a name, as the console shows it.
  struct Program {
    const char* name;
    const char* pro;
  };
  // The two programs write in different orders, so the trailers end up behind different PROs. By
  // name D99 comes last, since names compare as text and "D101" sorts before "D11". By number D50
  // does: the walk goes from A to B and through D51 to D101 first, then back to A for D1 to D50.
  for (const Program& program : {Program{"ZIMAREOR", "D99     "},
                                 Program{"ZIMPREOR", "D50     "}}) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    dir.write("app.cfg", trailersBeyondTheLimit());
    // The first run must end well, as its output is the input of the second; the assertion stops
    // the test here rather than let the second run fail for want of a proper file.
    ProcessResult first =
        runProgram(programPath(program.name),
                   {{"DDIN", "app.cfg"}, {"DDOUT", "once.cfg"}}, dir.path());
    ASSERT_EQ(first.exitCode, 0);
    // Both trailers now count for the PRO written last. D99 holds A from its own group and then D1
    // to D101 without itself, as a destination that names its own PRO is not counted: 1 + 100 =
    // 101, one too many, met at D101. For D50 the sum is the same.
    ProcessResult second =
        runProgram(programPath(program.name),
                   {{"DDIN", "once.cfg"}, {"DDOUT", "twice.cfg"}}, dir.path());
    EXPECT_EQ(second.exitCode, 16);
    // The message has to be the last thing on the console, with the padded name and the line end,
    // so that nothing such as the totals may follow it.
    EXPECT_TRUE(second.out.ends_with(
        "MAX UNIQ. DESTINATIONS GT 100 FOR " + std::string(program.pro) +
        "\r\n"))
        << visible(second.out);
  }
}

// Each finding is one object on one line, so a reader can split the output at line ends. A finding
// that concerns no name still has its "names" field, as an empty list.
TEST(Check, JsonOneObjectPerLine) {
  TempDir dir;
  dir.write("app.cfg", config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                               "ENTDPR: \"Q\\\x87", "entprn: X"}));
  expectRun(
      checkIn(dir, {"--format=json", "app.cfg"}),
      R"x({"file":"app.cfg","line":3,"severity":"error","check":"dangling-destination","message":"destination \"B       \" of PRO \"A       \" names no PRO: ZIMAREOR and ZIMPREOR end with \"FATAL ERROR READ ERROR\" (exit code 64)","names":["B       ","A       "]}
{"file":"app.cfg","line":4,"severity":"error","check":"dangling-destination","message":"destination \"\\\"Q\\\\\\x87    \" of PRO \"A       \" names no PRO: ZIMAREOR and ZIMPREOR end with \"FATAL ERROR READ ERROR\" (exit code 64)","names":["\"Q\\\u0087    ","A       "]}
{"file":"app.cfg","line":5,"severity":"warning","check":"unknown-tag","message":"the record begins with \"entprn: \", which is not a tag (six capital letters, \":\" or \"?\", a blank) but close to \"ENTPRN: \": every program of the suite passes the record over","names":[]}
)x",
      1, "2 errors, 1 warning in app.cfg\n");
}

// Quotation marks, backslashes, control bytes, DEL and bytes that are not
// UTF-8, in the file's name and in the names of its records: each finding
// stays on its line in every form, the names shown visibly; JSON and DOT
// are ASCII, each byte from 0x80 up as its Latin-1 character.
TEST(Check, AwkwardBytesInEveryForm) {
  const std::string file = "q\"\xE9\\.cfg";
  TempDir dir;
  // The destination needs its length, 8 for the tag plus 4 bytes, because it ends in a NUL: built
  // from the bare literal, the string would stop before that byte and the NUL would go untested.
  dir.write(file, config({"INIPRO: A\"\\\x01", "ENTPRN: A\"\\\x01",
                          std::string("ENTDPR: \x7F\x80\xFF\0", 12),
                          "ENTXPR: =J\xE9+1", "EN\x1BPRN: x"}));
  // The @ stands for the file name, which keeps the raw string readable. It must not be used for
  // anything else in this text, as each one is replaced.
  std::string text =
      R"x(@:3: error: destination "\x7F\x80\xFF\x00    " of PRO "A\"\\\x01    " names no PRO: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [dangling-destination]
@:4: warning: data item "J\xE9      " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
@:5: warning: the record begins with "EN\x1BPRN: ", which is not a tag (six capital letters, ":" or "?", a blank) but close to "ENTPRN: ": every program of the suite passes the record over [unknown-tag]
)x";
  // The search starts again from the front after each replacement, so the loop ends because the
  // file name itself has no @. With one in it, the loop would find it again for ever.
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
    text.replace(at, 1, file);
  }
  const std::string json =
      R"x({"file":"q\"\u00e9\\.cfg","line":3,"severity":"error","check":"dangling-destination","message":"destination \"\\x7F\\x80\\xFF\\x00    \" of PRO \"A\\\"\\\\\\x01    \" names no PRO: ZIMAREOR and ZIMPREOR end with \"FATAL ERROR READ ERROR\" (exit code 64)","names":["\u007f\u0080\u00ff\u0000    ","A\"\\\u0001    "]}
{"file":"q\"\u00e9\\.cfg","line":4,"severity":"warning","check":"undefined-item","message":"data item \"J\\xE9      \" is used here but never defined: ZIMXREXE's report leaves its uses out","names":["J\u00e9      "]}
{"file":"q\"\u00e9\\.cfg","line":5,"severity":"warning","check":"unknown-tag","message":"the record begins with \"EN\\x1BPRN: \", which is not a tag (six capital letters, \":\" or \"?\", a blank) but close to \"ENTPRN: \": every program of the suite passes the record over","names":[]}
)x";
  // The graph has nodes for the PRO and for its missing destination. The record that begins with
  // EN\x1BPRN is no header, so it gives no node. A visible escape such as \x01 needs its backslash
  // doubled here, since DOT has escapes of its own in a label.
  const std::string dot = R"x(digraph "PROs of q\"\\xE9\\.cfg" {
  node [shape=box, fontname="Helvetica"];
  p0 [label="A\"\\\\x01\n(initial)", peripheries=2];
  m0 [label="\\x7F\\x80\\xFF\\x00\n(missing)", style=dashed, color=red, fontcolor=red];
  p0 -> m0 [color=red];
}
)x";
  // The same summary and exit code 1 are expected of all three forms: the choice of form changes
  // standard output alone, and the graph hides no error although it lists no findings.
  const std::string summary = "1 error, 2 warnings in " + file + "\n";
  expectRun(checkIn(dir, {file}), text, 1, summary);
  expectRun(checkIn(dir, {"--format=json", file}), json, 1, summary);
  expectRun(checkIn(dir, {"--graph=dot", file}), dot, 1, summary);
}

TEST(Check, WarningsDroppedOrMadeErrors) {
  TempDir dir;
  dir.write("app.cfg", config({"ENTPRN: A", "ENTDPR: X"}));
  // A configuration with one warning and no error, so that each option shows its effect on the
  // output, the counts and the exit code at once.
  const std::string orphan =
      R"x(app.cfg:1: warning: PRO "A       " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 2 records (lines 1 to 2) [orphan]
)x";
  expectRun(checkIn(dir, {"app.cfg"}), orphan, 0,
            "0 errors, 1 warning in app.cfg\n");
  // A dropped warning is not counted either: the summary says 0 warnings, not 1 that was hidden.
  expectRun(checkIn(dir, {"--no-warnings", "app.cfg"}), "", 0,
            "0 errors, 0 warnings in app.cfg\n");
  // The first "warning" in the line is its severity, right after the file and the record number,
  // so this replaces that word alone. The text of the message and the check's name stay as they
  // are under --werror.
  std::string asError = orphan;
  asError.replace(asError.find("warning"), 7, "error");
  // The finding moves from one count to the other and the exit code becomes 1, as for an error of
  // the configuration itself.
  expectRun(checkIn(dir, {"--werror", "app.cfg"}), asError, 1,
            "1 error, 0 warnings in app.cfg\n");
}

TEST(Check, SeveralFilesEachWithItsSummary) {
  TempDir dir;
  // A leads to itself alone. Such a destination does not count, so the walk gives A no number and
  // the reorganizers drop it, while the INIPRO record that names it stays. That is why this file
  // has two warnings.
  dir.write("good.cfg", config({"INIPRO: A", "ENTPRN: A", "ENTDPR: A"}));
  dir.write("bad.cfg", config({"INIPRO: MAIN"}));
  // The "--" is no file name, and what follows it is still checked. Findings and summaries keep
  // the order of the arguments, and one file with an error makes the exit code 1 for the whole
  // run.
  expectRun(
      checkIn(dir, {"good.cfg", "--", "bad.cfg"}),
      R"x(good.cfg:1: warning: initial PRO "A       " names a PRO that ZIMAREOR and ZIMPREOR delete as an orphan and keep this record: a second reorganization of their output by the same program ends with "FATAL ERROR READ ERROR" (exit code 64) [dangling-after-reorganization]
good.cfg:2: warning: PRO "A       " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 2 records (lines 2 to 3) [orphan]
bad.cfg:1: error: initial PRO "MAIN    " names no PRO: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [missing-initial-pro]
)x",
      1, "0 errors, 2 warnings in good.cfg\n1 error, 0 warnings in bad.cfg\n");
}

// With no file name, the file the suite's programs read, bound and read
// by their rules: UT-S-DDIN before DDIN, and the option group's format.
TEST(Check, ConfigurationBoundLikeTheSuites) {
  TempDir dir;
  // "ENTPRN:" is 7 characters long, so read with the default format the TAB stands as the blank
  // that completes the tag, and record 2 is a header. Whether it is one shows which format was
  // used.
  dir.write("tab.cfg",
            config({"INIPRO: MAIN", "ENTPRN:\tMAIN", "ENTDPR: MAIN"}));
  // This file would give a missing initial PRO and exit code 1, so reading it in place of tab.cfg
  // could not go unnoticed.
  dir.write("other.cfg", config({"INIPRO: A"}));
  const std::string asText =
      R"x(tab.cfg:1: warning: initial PRO "MAIN    " names a PRO that ZIMAREOR and ZIMPREOR delete as an orphan and keep this record: a second reorganization of their output by the same program ends with "FATAL ERROR READ ERROR" (exit code 64) [dangling-after-reorganization]
tab.cfg:2: warning: PRO "MAIN    " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 2 records (lines 2 to 3) [orphan]
)x";
  expectRun(checkIn(dir, {}, {{"DDIN", "tab.cfg"}}), asText, 0,
            "0 errors, 2 warnings in tab.cfg\n");
  // Both variables are set and name different files; the expected text is that of tab.cfg, so
  // UT-S-DDIN has to win.
  expectRun(checkIn(dir, {}, {{"UT-S-DDIN", "tab.cfg"}, {"DDIN", "other.cfg"}}),
            asText, 0, "0 errors, 2 warnings in tab.cfg\n");
  // Format "n" keeps the TAB: the header is no header.
  expectRun(
      checkIn(dir, {}, {{"DDIN", "tab.cfg[n]"}}),
      "tab.cfg:1: error: initial PRO \"MAIN    \" names no PRO: ZIMAREOR and "
      "ZIMPREOR end with \"FATAL ERROR READ ERROR\" (exit code 64) "
      "[missing-initial-pro]\n"
      "tab.cfg:2: warning: the record begins with \"ENTPRN:\\x09\", which is "
      "not a tag (six capital letters, \":\" or \"?\", a blank) but close to "
      "\"ENTPRN: \": every program of the suite passes the record over "
      "[unknown-tag]\n",
      1, "1 error, 1 warning in tab.cfg\n");
  // A file given as an argument takes an option group just as a variable's value does. The output
  // of the run through DDIN is the expected text here, so the two ways are held to the same
  // result, and messages leave the group out of the file name.
  expectRun(checkIn(dir, {"tab.cfg[n]"}),
            checkIn(dir, {}, {{"DDIN", "tab.cfg[n]"}}).out, 1,
            "1 error, 1 warning in tab.cfg\n");
  // A variable's value names the file that the programs open: the name
  // ends at its first blank.
  expectRun(checkIn(dir, {}, {{"DDIN", "tab.cfg other.cfg"}}), asText, 0,
            "0 errors, 2 warnings in tab.cfg\n");
}

// Exit code 2 means that no check was made, as against 1 for a configuration with errors. Standard
// output stays empty, so a program that reads the findings is never handed an error text in their
// place.
TEST(Check, BadCommandLinesAndMissingFilesEndWithTwo) {
  struct Bad {
    std::vector<std::string> arguments;
    Environment env;
    std::string err;
  };
  // Where a good name comes first, as in app.cfg with gone.cfg, neither a finding nor a summary of
  // app.cfg is expected: all the arguments are looked at before the first file is checked. Control
  // characters of a bad name are shown in visible form, which keeps each error on one line.
  const Bad bad[] = {
      {{"--frobnicate", "app.cfg"},
       {},
       "ZIMCHECK: unknown option --frobnicate (try --help)\n"},
      {{"--format=xml", "app.cfg"},
       {},
       "ZIMCHECK: --format takes text or json, not \"xml\" (try --help)\n"},
      {{"--graph=svg", "app.cfg"},
       {},
       "ZIMCHECK: --graph takes dot, not \"svg\" (try --help)\n"},
      {{"app.cfg", "gone.cfg"}, {}, "ZIMCHECK: gone.cfg: no such file\n"},
      {{"sub/gone.cfg"}, {}, "ZIMCHECK: sub/gone.cfg: no such file\n"},
      {{"."}, {}, "ZIMCHECK: .: is a directory\n"},
      {{"app.cfg[q]"},
       {},
       "ZIMCHECK: \"app.cfg[q]\" is not a file name with a valid option "
       "group\n"},
      {{},
       {},
       "ZIMCHECK: no file to check: give file names or set UT-S-DDIN or "
       "DDIN (try --help)\n"},
      {{},
       {{"DDIN", "gone.cfg"}},
       "ZIMCHECK: DDIN names gone.cfg: no such file\n"},
      {{},
       {{"UT-S-DDIN", "[t]"}},
       "ZIMCHECK: UT-S-DDIN names \"[t]\" is not a file name with a valid "
       "option group\n"},
      // A blank or a control character ends the suite's file names: an
      // argument that goes on after it is not read as its first word.
      {{"app.cfg extra"},
       {},
       "ZIMCHECK: \"app.cfg extra\" is not one file name: a blank or a "
       "control character ends a name of the suite\n"},
      {{"app.cfg", "app.cfg\n"},
       {},
       "ZIMCHECK: \"app.cfg\\x0A\" is not one file name: a blank or a "
       "control character ends a name of the suite\n"},
      {{"app.cfg\tb\\"},
       {},
       "ZIMCHECK: \"app.cfg\\x09b\\\\\" is not one file name: a blank or "
       "a control character ends a name of the suite\n"},
      {{"app.cfg[n] x"},
       {},
       "ZIMCHECK: \"app.cfg[n] x\" is not one file name: a blank or a "
       "control character ends a name of the suite\n"},
      {{"app.cfg[n]]"},
       {},
       "ZIMCHECK: \"app.cfg[n]]\" is not one file name: a blank or a "
       "control character ends a name of the suite\n"},
      {{"app.cfg[q\x7F]"},
       {},
       "ZIMCHECK: \"app.cfg[q\\x7F]\" is not a file name with a valid "
       "option group\n"},
  };
  for (const Bad& b : bad) {
    TempDir dir;
    // The file exists and has an error, an initial PRO without a header. Were it checked in spite
    // of the bad command line, a finding and a summary would appear.
    dir.write("app.cfg", config({"INIPRO: MAIN"}));
    SCOPED_TRACE(b.err);
    expectRun(checkIn(dir, b.arguments, b.env), "", 2, b.err);
  }
}

// What an early Ctrl-Z hides is counted on the stream that is read, so a
// fifo (which can be read only once, and whose path opened again would
// wait for a writer for ever) tells the same as a file of its bytes.
TEST(Check, AnEarlyEndMarkOnAFifo) {
  // The hidden part is 22 bytes, then 20000 records of 24 bytes, then 9 bytes without a line end:
  // 480031 bytes in 2 + 20000 + 1 = 20003 lines, as an unfinished last line counts too. This is
  // more than a pipe holds by default on Linux, so the writer can finish only if the check goes on
  // reading after the mark.
  std::string hidden = "ENTPRN: B\r\nENTDPR: A\r\n";
  for (int i = 0; i < 20000; ++i) hidden += "COMMNT: after the mark\r\n";
  hidden += "ENTDPR: B";
  // The two marks at the very end are not part of `hidden`, whose size is the expected count: end
  // marks that close the file are not counted as hidden bytes.
  const std::string bytes =
      "INIPRO: A\r\nENTPRN: A\r\nENTDPR: B\r\n\x1A" + hidden + "\x1A\x1A";
  const std::string out =
      R"x(app.cfg:3: error: destination "B       " of PRO "A       " names no PRO: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [dangling-destination]
app.cfg:4: error: a Ctrl-Z stands before the end of the file: every program of the suite stops reading there, which hides )x" +
      std::to_string(hidden.size()) + " bytes in 20003 lines after it [early-end-mark]\n";
  TempDir dir;
  dir.write("app.cfg", bytes);
  // The regular file comes first and sets the result that the fifo must then repeat byte for byte.
  expectRun(checkIn(dir, {"app.cfg"}), out, 1,
            "2 errors, 0 warnings in app.cfg\n");

  // The fifo takes the place of the file under the same name, so the expected output, which holds
  // that name, serves for both.
  ASSERT_EQ(::unlink(dir.file("app.cfg").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("app.cfg").c_str(), 0600), 0);
  // Opening a fifo for writing waits until a reader opens it, and checkIn returns only when the
  // check has ended. Done in one thread, the two would wait for each other, so the writer has its
  // own.
  std::thread writer([&] {
    const int fd = ::open(dir.file("app.cfg").c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t done = 0; done < bytes.size();) {
      // A write to a pipe may take fewer bytes than offered, so `done` moves on by what was taken
      // and the loop offers the rest.
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const ProcessResult fromFifo = checkIn(dir, {"app.cfg"});
  // The join comes before the comparison: the thread uses `bytes` and `dir` by reference, and
  // destroying a std::thread that was not joined ends the whole process.
  writer.join();
  expectRun(fromFifo, out, 1, "2 errors, 0 warnings in app.cfg\n");
}

TEST(Check, AFileThatCannotBeRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  dir.write("app.cfg", config({"INIPRO: MAIN"}));
  // The file is there but has no permission bits, so the error must name the permission and not
  // say that there is no such file. The configuration has an error of its own, which keeps exit
  // code 2 distinct from the 1 that a check would give.
  ASSERT_EQ(::chmod(dir.file("app.cfg").c_str(), 0), 0);
  expectRun(checkIn(dir, {"app.cfg"}), "", 2,
            "ZIMCHECK: app.cfg: permission denied\n");
}

TEST(Check, HelpAndVersion) {
  TempDir dir;
  ProcessResult help = checkIn(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  // rfind with position 0 can match at the start alone, so this asks for the usage line to be the
  // first thing printed. The rest of the help is free to change.
  EXPECT_EQ(help.out.rfind("Usage: ZIMCHECK [OPTION]... [FILE]...\n", 0), 0u);
  // An option that is added or renamed should be entered here as well; otherwise the help could
  // leave it out and the test would still pass.
  for (const char* option : {"--format=text|json", "--graph=dot",
                             "--no-warnings", "--werror", "UT-S-DDIN"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  ProcessResult version = checkIn(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The version itself is not compared, so a new release needs no change here.
  EXPECT_EQ(version.out.rfind("ZIMCHECK (zimsuite) ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

// A standard output that takes no more (a full device, a file-size limit)
// ends the check with exit code 2 and a one-line error after the summary
// of the file being checked: findings that were lost are not a clean or
// an erroneous check. What was written before stays, and no later file is
// checked.
TEST(Check, AnOutputThatCannotBeWrittenEndsWithTwo) {
  TempDir dir;
  std::vector<std::string> lines{"INIPRO: MAIN", "ENTPRN: MAIN"};
  // Twenty destinations without a PRO give twenty errors, enough text to go well past the 512
  // bytes of the limited runs.
  for (int i = 1; i <= 20; ++i) lines.push_back("ENTDPR: N" + std::to_string(i));
  dir.write("broken.cfg", config(lines));
  dir.write("other.cfg", config({"INIPRO: MAIN", "ENTPRN: MAIN"}));
  // `limited` picks one of two ways to run out of room. The full device takes nothing at all,
  // whereas the file takes its first block, which shows what becomes of output already written.
  struct Stop {
    std::vector<std::string> args;
    bool limited;  // to out.txt under a file-size limit, else to /dev/full
  };
  const Stop cases[] = {
      {{"broken.cfg", "other.cfg"}, false},
      {{"--format=json", "broken.cfg"}, false},
      {{"--graph=dot", "broken.cfg"}, false},
      {{"--help"}, false},
      {{"--version"}, false},
      {{"broken.cfg", "other.cfg"}, true},
      {{"--format=json", "broken.cfg"}, true},
  };
  for (const Stop& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.limited ? " limited" : " full"));
    // A run with an ordinary standard output gives the reference for the text and the summary, so
    // neither is written out here.
    const ProcessResult plain = checkIn(dir, c.args);
    // In sh -c the first argument after the script becomes $0 and the others "$@", so ZIMCHECK
    // gets its arguments without any quoting by hand. With exec it takes the place of the shell,
    // and the exit code seen is its own. The limit of 1 is one block of 512 bytes.
    std::vector<std::string> shellArgs{
        "-c",
        c.limited ? "ulimit -f 1 && exec \"$0\" \"$@\" >out.txt"
                  : "exec \"$0\" \"$@\" >/dev/full",
        programPath("ZIMCHECK")};
    shellArgs.insert(shellArgs.end(), c.args.begin(), c.args.end());
    const ProcessResult r =
        runProgram("/bin/sh", {}, dir.path(), {}, {}, shellArgs);
    // This keeps the summary of the first file: for two files, that of other.cfg must not appear.
    // For --help and --version `plain.err` is empty, find gives npos, npos + 1 wraps to 0, and the
    // result is an empty string.
    const std::string firstSummary = plain.err.substr(0, plain.err.find('\n') + 1);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, firstSummary + "ZIMCHECK: standard output: " +
                         (c.limited ? "file size limit reached" : "no space left") +
                         "\n");
    if (c.limited) {
      // Output that fits in 512 bytes would never meet the limit, and the comparison of the first
      // block would then prove nothing.
      ASSERT_GT(plain.out.size(), 512u);
      expectSameBytes(dir.read("out.txt"), plain.out.substr(0, 512), "output");
    }
  }
}

// Standard output closed, or a pipe whose reader has gone before the
// first write: the findings cannot be written, which ends the check with
// exit code 2 and the one-line error, never with a status that says they
// were written, nor by a signal. A closed standard error loses the
// summary alone: the exit code still tells.
TEST(Check, AClosedOutputOrAGoneReader) {
  TempDir dir;
  dir.write("app.cfg", config({"INIPRO: MAIN"}));
  // This file has no findings, so nothing is lost when its output is closed. The exit code is
  // still expected to be 2, which means that the check has to notice the closed stream without a
  // finding to write.
  dir.write("clean.cfg", config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                                 "ENTPRN: B", "ENTDPR: A"}));
  // These run in the child between fork and exec, where nothing may be allocated, so they keep to
  // plain system calls. A lambda without captures converts to the function pointer that runCheck
  // takes.
  static constexpr void (*kCloseOutput)() = [] { ::close(1); };
  static constexpr void (*kCloseError)() = [] { ::close(2); };
  // With the reading end closed before the exec, no reader ever exists and the first write fails.
  // There is no race with a reader that goes away a little later.
  static constexpr void (*kReaderGone)() = [] {
    int ends[2];
    if (::pipe(ends) != 0) return;
    ::close(ends[0]);
    ::dup2(ends[1], 1);
    ::close(ends[1]);
  };
  const std::string missing =
      R"x(app.cfg:1: error: initial PRO "MAIN    " names no PRO: ZIMAREOR and ZIMPREOR end with "FATAL ERROR READ ERROR" (exit code 64) [missing-initial-pro]
)x";
  const std::string closed = "ZIMCHECK: standard output: cannot be written\n";
  const std::string gone = "ZIMCHECK: standard output: the reader has gone\n";
  // `inChild` spoils one stream before the check starts; `out` and `err` are what still arrives on
  // the two streams.
  struct Stream {
    const char* name;
    std::vector<std::string> args;
    void (*inChild)();
    std::string out;
    int exitCode;
    std::string err;
  };
  // A closed output is reported without a summary, so it is found before any file is checked. A
  // reader that has gone shows at a write, after the work on app.cfg: its summary comes first, and
  // clean.cfg is not reached. With standard error closed the finding still arrives and the code is
  // the ordinary 1.
  const Stream cases[] = {
      {"closed", {"app.cfg"}, kCloseOutput, "", 2, closed},
      {"closed, no finding", {"clean.cfg"}, kCloseOutput, "", 2, closed},
      {"closed, graph", {"--graph=dot", "app.cfg"}, kCloseOutput, "", 2,
       closed},
      {"closed, help", {"--help"}, kCloseOutput, "", 2, closed},
      {"gone", {"app.cfg", "clean.cfg"}, kReaderGone, "", 2,
       "1 error, 0 warnings in app.cfg\n" + gone},
      {"gone, help", {"--help"}, kReaderGone, "", 2, gone},
      {"gone, version", {"--version"}, kReaderGone, "", 2, gone},
      {"error closed", {"app.cfg"}, kCloseError, missing, 1, ""},
  };
  for (const Stream& c : cases) {
    SCOPED_TRACE(c.name);
    // runCheck is called directly because checkIn has no way to pass `inChild` on.
    expectRun(runCheck(c.args, {}, dir.path(), c.inChild), c.out, c.exitCode,
              c.err);
  }
}

// The path starts from the source directory set by the build, so the tests find the examples from
// any working directory.
const std::string kExamples = std::string(ZIM_SOURCE_DIR) + "/examples";

TEST(Check, TheExampleConfigurations) {
  TempDir dir;
  // Copies under bare names keep the source path out of the expected messages. The examples are
  // compared in full, so a record added to or removed from them moves the numbers below, here and
  // in the graph.
  dir.write("app.cfg", readBytes(kExamples + "/app.cfg"));
  dir.write("broken.cfg", readBytes(kExamples + "/broken.cfg"));
  expectRun(
      checkIn(dir, {"app.cfg"}),
      R"x(app.cfg:15: warning: data item "ITEMREC " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
app.cfg:20: warning: data item "IF      " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
app.cfg:20: warning: data item "THEN    " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
app.cfg:20: warning: data item "ELSE    " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
app.cfg:61: warning: PRO "OLDMENU " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 6 records (lines 61 to 66) [orphan]
app.cfg:64: warning: data item "NAME    " (line 65) is defined after the PRO part has begun: ZIMREEXE moves it up to the data items and writes "ADDADI? yes" in place of this record [moved-item]
app.cfg:65: warning: data item "NAME    " is defined but never used: ZIMXREXE's report lists it without a user [unused-item]
app.cfg:66: warning: data item "CUSTREC " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
app.cfg:68: warning: the record begins with "endrun: ", which is not a tag (six capital letters, ":" or "?", a blank): every program of the suite passes the record over [unknown-tag]
)x",
      0, "0 errors, 9 warnings in app.cfg\n");
  // One file brings together findings of many kinds, and its two errors come last, since they
  // concern how the file is stored near its end. What the mark hides is counted and not checked:
  // no finding stands after it.
  expectRun(
      checkIn(dir, {"broken.cfg"}),
      R"x(broken.cfg:7: warning: data item "AMOUNT  " is used here but never defined: ZIMXREXE's report leaves its uses out [undefined-item]
broken.cfg:9: warning: destination "NOTES   " names a PRO that ZIMAREOR and ZIMPREOR delete as an orphan and keep this record: a second reorganization of their output by the same program ends with "FATAL ERROR READ ERROR" (exit code 64) [dangling-after-reorganization]
broken.cfg:12: warning: the record begins with "ENTDPN: ", which is no tag of the suite but close to "ENTDPR: ": every program of the suite passes the record over [unknown-tag]
broken.cfg:13: warning: PRO "NOTES   " gets no sequence number (no initial PRO leads to it, or it has no destination): ZIMAREOR and ZIMPREOR delete it as an orphan with its 2 records (lines 13 to 14) [orphan]
broken.cfg:15: warning: PRO "MAIN    " has a header at line 6 already: ZIMAREOR and ZIMPREOR read the destinations of the first header only and write the two groups as one [duplicate-pro]
broken.cfg:16: warning: data item "LATE    " (line 17) is defined after the PRO part has begun: ZIMREEXE moves it up to the data items and writes "ADDADI? yes" in place of this record [moved-item]
broken.cfg:17: warning: data item "LATE    " is defined but never used: ZIMXREXE's report lists it without a user [unused-item]
broken.cfg:18: warning: the line is 1108 characters long: ZIMXREXE and ZIMPPATH cut it to 1040 [long-line]
broken.cfg:20: error: the lines end in LF alone, without CR: every program of the suite reads 69 characters with 1 LF in them as this one record [lf-line-ends]
broken.cfg:21: error: a Ctrl-Z stands before the end of the file: every program of the suite stops reading there, which hides 30 bytes in 2 lines after it [early-end-mark]
)x",
      1, "2 errors, 8 warnings in broken.cfg\n");
}

// The PRO graph: after a walk that is done, with the sequence numbers and
// the orphans; after one that cannot start, with the missing PROs.
TEST(Check, ProGraphInDot) {
  TempDir dir;
  dir.write("app.cfg", readBytes(kExamples + "/app.cfg"));
  // The file has a missing initial PRO and a missing destination named twice, so the walk cannot
  // start and the labels carry no sequence numbers. The destination MAIN of MAIN itself is there
  // to show that it draws no edge.
  dir.write(
      "missing.cfg",
      config({"INIPRO: MAIN", "INIPRO: GONE", "PRIPRO: MAIN", "ENTPRN: MAIN",
              "ENTDPR: \"X\"", "ENTDPR: MAIN", "ENTDPR: \"X\""}));
  ProcessResult app = checkIn(dir, {"--graph=dot", "app.cfg"});
  // The numbers follow the walk, not the node ids: BILLING is p2 but #5, since the walk goes down
  // through ORDERS, CONFIRM and HELP first. ERRORBIL is the sixth PRO numbered and gets 90000 + 6.
  // OLDMENU is never reached, keeps 00000, and still shows its own edge to HELP.
  expectRun(app, R"x(digraph "PROs of app.cfg" {
  node [shape=box, fontname="Helvetica"];
  p0 [label="MAIN\n#1\n(initial primary)", peripheries=2, style=bold, sequence="00001"];
  p1 [label="ORDERS\n#2\n(primary)", style=bold, sequence="00002"];
  p2 [label="BILLING\n#5", sequence="00005"];
  p3 [label="CONFIRM\n#3", sequence="00003"];
  p4 [label="HELP\n#4", sequence="00004"];
  p5 [label="ERRORBIL\n#90006", sequence="90006"];
  p6 [label="OLDMENU\n(orphan)", sequence="00000", style=filled, fillcolor=grey85, fontcolor=grey40, color=grey50];
  p0 -> p1;
  p0 -> p2;
  p0 -> p4;
  p1 -> p3;
  p1 -> p4;
  p2 -> p5;
  p2 -> p3;
  p3 -> p0;
  p4 -> p0;
  p6 -> p4;
}
)x",
            0, "0 errors, 9 warnings in app.cfg\n");
  ProcessResult missing = checkIn(dir, {"--graph=dot", "missing.cfg"});
  // "X" is named by two records but has one node and one edge. GONE is no destination of a PRO, so
  // the plain node "start" is drawn to give it an edge from somewhere.
  expectRun(missing, R"x(digraph "PROs of missing.cfg" {
  node [shape=box, fontname="Helvetica"];
  p0 [label="MAIN\n(initial primary)", peripheries=2, style=bold];
  m0 [label="\"X\"\n(missing)", style=dashed, color=red, fontcolor=red];
  p0 -> m0 [color=red];
  start [label="INIPRO", shape=plaintext];
  m1 [label="GONE\n(missing)", style=dashed, color=red, fontcolor=red];
  start -> m1 [color=red];
}
)x",
            1, "3 errors, 0 warnings in missing.cfg\n");

  // The text of both graphs has been compared by now, so a machine without Graphviz loses no more
  // than the proof that dot accepts it.
  if (std::system("command -v dot >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Graphviz dot is not installed";
  }
  for (const auto* graph : {&app, &missing}) {
    dir.write("graph.dot", graph->out);
    // The path is put in single quotes for the shell, and what dot has to say goes to a file so
    // that it can be examined afterwards.
    const std::string command = "cd '" + dir.path() +
                                "' && dot -Tsvg graph.dot -o graph.svg "
                                "2>dot.err";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // dot may warn about a graph and still exit with 0, so its messages have to be empty as well.
    EXPECT_EQ(dir.read("dot.err"), "");
    EXPECT_NE(dir.read("graph.svg").find("<svg"), std::string::npos);
  }
}

}  // namespace
}  // namespace zim::testing
