// SPDX-License-Identifier: MIT
// Fatal ends of real runs: every program meets a failure that a test
// machine can make for real (a missing or unreadable input, an output it
// cannot create or fill, a directory in place of a work file, too few file
// descriptors, too little sort memory) and must end with exactly one fatal
// report on standard error and exit code 99, keep on standard output what
// it showed before the failure, leave behind only the files that an early
// end leaves, and never change its input.
//
// The four hexadecimal digits of a report locate the failing call; they
// are learnt from the report and must be four capital hexadecimal digits,
// and runs that fail at the same call must show the same four.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/sanitizers.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

using Names = std::vector<std::string>;

// One initial PRO A with the destination B; B and C are orphans.
const std::string kSmall = config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                                   "ENTPRN: B", "ENTPRN: C", "ADDADI? yes",
                                   "ENTDIN: ITEM", "ENTXPR: =ITEM+1"});

// The console of a run up to (not including) the first line that begins
// with `marker`.
std::string consoleBefore(const std::string& out, std::string_view marker) {
  std::size_t at = out.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  return out.substr(0, at);
}

TEST(Reliability, InputThatCannotBeRead) {
  struct Case {
    const char* ddin;  // null: DDIN not set
    const char* message;
  };
  const Case cases[] = {
      {nullptr, "BQ: File status 92 on <UNOPENED-FILE>"},
      {"NOPE.CFG", "BQ: File status 92 on NOPE.CFG"},
      {"nodir/in.cfg", "BQ: File status 92 on IN.CFG"},
      {"ADIR", "BQ: File status 97 on ADIR"},
  };
  for (const char* program : kAllPrograms) {
    std::string site;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + (c.ddin ? c.ddin : "unset"));
      TempDir dir;
      dir.write("IN.CFG", kSmall);
      ::mkdir(dir.file("ADIR").c_str(), 0700);
      Environment env{{"DDOUT", "OUT.CFG"}};
      if (c.ddin != nullptr) env.emplace_back("DDIN", c.ddin);
      ProcessResult r = runProgram(programPath(program), env, dir.path());
      std::string offset = expectFatal(r, program, c.message);
      if (site.empty()) site = offset;
      EXPECT_EQ(offset, site) << "every case fails at the input's open";
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.list(), (Names{"ADIR", "IN.CFG"}));
      EXPECT_EQ(dir.read("IN.CFG"), kSmall);
    }
  }
}

// The output's name leads nowhere, to a directory, or to a device that is
// always full. The PRO reorganizers create their output after the sort's
// input side and have deleted their PRO store by then; ZIMREEXE creates
// it before reading anything.
TEST(Reliability, OutputThatCannotBeCreatedOrFilled) {
  struct Case {
    const char* ddout;
    const char* message;
    bool atCreation;
  };
  const Case cases[] = {
      {"nodir/out.cfg", "BQ: File status 92 on OUT.CFG", true},
      {"ADIR", "BQ: File status 97 on ADIR", true},
      {"/dev/full", "BQ: File status 34 on FULL", false},
  };
  for (const char* program : kReorganizers) {
    TempDir good;
    good.write("IN.CFG", kSmall);
    ProcessResult done = runProgram(programPath(program), kInOut, good.path());
    ASSERT_EQ(done.exitCode, 0) << program << visible(done.err);

    std::string creationSite;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + c.ddout);
      TempDir dir;
      dir.write("IN.CFG", kSmall);
      ::mkdir(dir.file("ADIR").c_str(), 0700);
      ProcessResult r =
          runProgram(programPath(program),
                     {{"DDIN", "IN.CFG"}, {"DDOUT", c.ddout}}, dir.path());
      std::string offset = expectFatal(r, program, c.message);
      if (c.atCreation) {
        if (creationSite.empty()) creationSite = offset;
        EXPECT_EQ(offset, creationSite);
      }
      std::string shown;
      if (isProReorganizer(program)) {
        shown = consoleBefore(done.out, c.atCreation
                                            ? "\x1b[1A  FINISHING SORT PHASE"
                                            : "\x1b[1A  CONFIGURATION REORGANIZED");
      }
      EXPECT_EQ(r.out, shown) << visible(r.out);
      EXPECT_EQ(dir.list(), (Names{"ADIR", "IN.CFG"}));
      EXPECT_EQ(dir.read("IN.CFG"), kSmall);
    }
  }
}

// A directory in place of a work file; the input is one that every
// program sorts through its work file. The PRO store cannot be created;
// a sort work file cannot be created when the sort first needs it, and the
// run ends with the "Error status" message. Files open at that moment are
// closed: ZIMREEXE's output, created before anything was read, holds only
// its Ctrl-Z; the PRO reorganizers' store stays behind.
TEST(Reliability, DirectoryInPlaceOfAWorkFile) {
  const std::string input = spillingConfig();
  struct Case {
    const char* program;
    const char* directory;
    const char* message;
    Names left;  // besides IN.CFG and the directory
  };
  const Case cases[] = {
      {"ZIMAREOR", "ZIMPREOR.$T1", "BQ: File status 97 on ZIMPREOR.$T1", {}},
      {"ZIMPREOR", "ZIMPREOR.$T1", "BQ: File status 97 on ZIMPREOR.$T1", {}},
      {"ZIMAREOR", "ZIMPREOR.$S1", "Error status 97 creating SORT/MERGE file",
       {"ZIMPREOR.$T1"}},
      {"ZIMPREOR", "ZIMPREOR.$S1", "Error status 97 creating SORT/MERGE file",
       {"ZIMPREOR.$T1"}},
      {"ZIMXREXE", "ZIMREORG.TMP", "Error status 97 creating SORT/MERGE file",
       {}},
      {"ZIMREEXE", "ZIMREORG.TMP", "Error status 97 creating SORT/MERGE file",
       {"OUT.CFG"}},
      {"ZIMPPATH", "ZIMREORG.TMP", "Error status 97 creating SORT/MERGE file",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.directory);
    TempDir dir;
    dir.write("IN.CFG", input);
    ::mkdir(dir.file(c.directory).c_str(), 0700);
    ProcessResult r = runProgram(programPath(c.program),
                                 kSpillingRun,
                                 dir.path());
    expectFatal(r, c.program, c.message);
    Names left = c.left;
    left.push_back("IN.CFG");
    left.push_back(c.directory);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.list(), left);
    EXPECT_EQ(dir.read("IN.CFG"), input);
    if (std::string_view(c.program) == "ZIMREEXE") {
      EXPECT_EQ(dir.read("OUT.CFG"), "\x1A");
    }
    if (!isProReorganizer(c.program)) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// The sanitizers' runtime checks of memory open descriptors of their own
// (a pipe per check) and so report errors of their own when a program has
// used up its descriptors.
using test::kSanitized;

// Too few file descriptors, for real: the child may hold its three
// standard streams and `limit` - 3 files. The next open fails with status
// 91, or, for a sort work file, with the "Error status 91" message. (The
// fault-injection test fails the same opens with EMFILE in every build.)
TEST(Reliability, TooManyOpenFiles) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
  }
  const std::string input = spillingConfig();
  struct Case {
    const char* program;
    int limit;
    const char* message;
    Names left;  // besides IN.CFG
  };
  const Case cases[] = {
      {"ZIMAREOR", 4, "BQ: File status 91 on ZIMPREOR.$T1", {}},
      {"ZIMPREOR", 4, "BQ: File status 91 on ZIMPREOR.$T1", {}},
      {"ZIMAREOR", 5, "Error status 91 creating SORT/MERGE file",
       {"ZIMPREOR.$T1"}},
      {"ZIMPREOR", 5, "Error status 91 creating SORT/MERGE file",
       {"ZIMPREOR.$T1"}},
      {"ZIMXREXE", 4, "Error status 91 creating SORT/MERGE file", {}},
      {"ZIMREEXE", 4, "BQ: File status 91 on OUT.CFG", {}},
      {"ZIMREEXE", 5, "Error status 91 creating SORT/MERGE file",
       {"OUT.CFG"}},
      {"ZIMPPATH", 4, "Error status 91 creating SORT/MERGE file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.limit));
    TempDir dir;
    dir.write("IN.CFG", input);
    ProcessResult r = runProgram(programPath(c.program),
                                 kSpillingRun,
                                 dir.path(), {}, c.limit);
    expectFatal(r, c.program, c.message);
    Names left = c.left;
    left.push_back("IN.CFG");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.list(), left);
    EXPECT_EQ(dir.read("IN.CFG"), input);
    if (!isProReorganizer(c.program)) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// A PRO reorganizer that cannot create its sort work file fails at the
// same record whatever the cause: the console it leaves is the same, and
// is the start of the console of the run that succeeds.
TEST(Reliability, ConsoleUpToAFailedSort) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
  }
  const std::string input = spillingConfig();
  const Environment& env = kSpillingRun;
  for (const char* program : kProReorganizers) {
    SCOPED_TRACE(program);
    TempDir good, directory, limited;
    for (const TempDir* dir : {&good, &directory, &limited}) {
      dir->write("IN.CFG", input);
    }
    ::mkdir(directory.file("ZIMPREOR.$S1").c_str(), 0700);
    ProcessResult done = runProgram(programPath(program), env, good.path());
    ProcessResult noDirectory =
        runProgram(programPath(program), env, directory.path());
    ProcessResult noDescriptor =
        runProgram(programPath(program), env, limited.path(), {}, 5);
    ASSERT_EQ(done.exitCode, 0);
    EXPECT_EQ(offsetIn(noDirectory.err), offsetIn(noDescriptor.err));
    EXPECT_EQ(noDirectory.out, noDescriptor.out);
    ASSERT_FALSE(noDirectory.out.empty());
    EXPECT_EQ(noDirectory.out.back(), '\n');
    EXPECT_EQ(done.out.compare(0, noDirectory.out.size(), noDirectory.out), 0)
        << visible(noDirectory.out.substr(noDirectory.out.size() - 200));
  }
}

// A sort memory too small to start a sort: the run ends at startSort,
// before anything goes to a work file; what the run had open stays.
TEST(Reliability, SortMemoryTooSmallToStart) {
  for (const char* program : kAllPrograms) {
    SCOPED_TRACE(program);
    TempDir good;
    good.write("IN.CFG", kSmall);
    ProcessResult done = runProgram(programPath(program), kInOut, good.path());
    ASSERT_EQ(done.exitCode, 0);
    TempDir dir;
    dir.write("IN.CFG", kSmall);
    ProcessResult r = runProgram(programPath(program),
                                 {{"DDIN", "IN.CFG"},
                                  {"DDOUT", "OUT.CFG"},
                                  {"ZIMSORT_MEMORY", "1K"}},
                                 dir.path());
    expectFatal(r, program, "BQ: Out of memory in SORT/MERGE");
    Names left{"IN.CFG"};
    if (isProReorganizer(program)) left.push_back("ZIMPREOR.$T1");
    if (std::string_view(program) == "ZIMREEXE") left.push_back("OUT.CFG");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.list(), left);
    EXPECT_EQ(dir.read("IN.CFG"), kSmall);
    if (std::string_view(program) == "ZIMREEXE") {
      EXPECT_EQ(dir.read("OUT.CFG"), "\x1A");
    }
    // The PRO reorganizers start their sort after the numbering walk.
    EXPECT_EQ(r.out, isProReorganizer(program)
                         ? consoleBefore(done.out, "\x1b[1A  RESEQUENCING PRO")
                         : "")
        << visible(r.out);
  }
}

}  // namespace
}  // namespace zim::testing
