// SPDX-License-Identifier: MIT
// A run never loses the user's configuration, and never shares its work
// files. Real runs of the built programs meet, for real: a DDOUT that
// names the input's file (by another path, a hard link, a symbolic link);
// a configuration named like one of the run's work files; a work file that
// another process holds; a second run started in the same directory at
// many moments of the first; a kill at random moments. A refusal is the
// fatal report with status 91 before anything is read, truncated or
// removed; every other end is a complete, correct run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

using Names = std::vector<std::string>;

std::string lastComponent(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// DDOUT naming DDIN's file, in every way a name can: the reorganizers
// refuse it before they read anything, create their store or show a line,
// all at the same call.
TEST(OwnFiles, OutputNamingTheInputIsRefusedAtOnce) {
  const std::string input = config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                                    "ENTPRN: B", "ENTDIN: X"});
  for (const char* program : kReorganizers) {
    SCOPED_TRACE(program);
    std::string site;
    TempDir dir;
    dir.write("IN.CFG", input);
    ASSERT_EQ(::link(dir.file("IN.CFG").c_str(), dir.file("HARD.CFG").c_str()), 0);
    ASSERT_EQ(::symlink("IN.CFG", dir.file("LINK.CFG").c_str()), 0);
    const Names files = dir.list();
    const std::string dirName = lastComponent(dir.path());
    const std::vector<std::string> outputs = {
        "IN.CFG",   "./IN.CFG", "../" + dirName + "/IN.CFG", dir.file("IN.CFG"),
        "HARD.CFG", "LINK.CFG", "IN.CFG[n]"};
    for (const std::string& output : outputs) {
      SCOPED_TRACE(output);
      ProcessResult r = runProgram(programPath(program),
                                   {{"DDIN", "IN.CFG"}, {"DDOUT", output}},
                                   dir.path());
      std::string name = lastComponent(output.substr(0, output.find('[')));
      for (char& c : name) c = static_cast<char>(std::toupper(c));
      std::string offset =
          expectFatal(r, program, "BQ: File status 91 on " + name);
      if (site.empty()) site = offset;
      EXPECT_EQ(offset, site);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.list(), files);
      EXPECT_EQ(dir.read("IN.CFG"), input);
    }
  }
}

// With DDOUT naming DDIN, a run killed at any moment leaves DDIN as it
// was.
TEST(OwnFiles, KillAtAnyMomentLeavesTheInput) {
  const std::string input = spillingConfig();
  std::mt19937 random(11);
  TempDir dir;
  dir.write("IN.CFG", input);
  for (int i = 0; i < 24; ++i) {
    const char* program = i % 2 == 0 ? "ZIMAREOR" : "ZIMPREOR";
    RunLimits limits;
    limits.killAfterMicros = static_cast<long>(random() % 4000);
    runProgram(programPath(program), {{"DDIN", "IN.CFG"}, {"DDOUT", "IN.CFG"}},
               dir.path(), limits);
    ASSERT_EQ(dir.read("IN.CFG"), input) << program << " killed after "
                                         << limits.killAfterMicros << " us";
  }
}

// A configuration that is one of the run's work files, by its name in the
// current directory or by a hard link, is refused before the work file is
// created or emptied; the sort memory is small, so that every sort needs
// its work file. A name like another program's work file is no work file
// of this run.
TEST(OwnFiles, ConfigurationNamedLikeAWorkFile) {
  const std::string input = spillingConfig();
  struct Case {
    const char* program;
    const char* inputName;   // the file that holds the configuration
    const char* ddin;
    const char* ddout;       // nullptr: not set
    const char* refused;     // the name in the report; nullptr: runs well
  };
  const Case cases[] = {
      {"ZIMXREXE", "ZIMREORG.TMP", "ZIMREORG.TMP", nullptr, "ZIMREORG.TMP"},
      {"ZIMPPATH", "ZIMREORG.TMP", "./ZIMREORG.TMP", nullptr, "ZIMREORG.TMP"},
      {"ZIMREEXE", "ZIMREORG.TMP", "ZIMREORG.TMP", "OUT.CFG", "ZIMREORG.TMP"},
      {"ZIMREEXE", "IN.CFG", "IN.CFG", "ZIMREORG.TMP", "ZIMREORG.TMP"},
      {"ZIMXREXE", "ZIMREORG.TMP", "CONFIG", nullptr, "CONFIG"},
      {"ZIMAREOR", "ZIMPREOR.$T1", "ZIMPREOR.$T1", "OUT.CFG", "ZIMPREOR.$T1"},
      {"ZIMPREOR", "ZIMPREOR.$S1", "ZIMPREOR.$S1", "OUT.CFG", "ZIMPREOR.$S1"},
      {"ZIMAREOR", "IN.CFG", "IN.CFG", "ZIMPREOR.$S1", "ZIMPREOR.$S1"},
      {"ZIMPREOR", "IN.CFG", "IN.CFG", "./ZIMPREOR.$T1", "ZIMPREOR.$T1"},
      {"ZIMPPATH", "ZIMPREOR.$T1", "ZIMPREOR.$T1", nullptr, nullptr},
      {"ZIMAREOR", "IN.CFG", "IN.CFG", "ZIMREORG.TMP", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " DDIN=" + c.ddin +
                 " DDOUT=" + (c.ddout ? c.ddout : "(unset)"));
    TempDir dir;
    dir.write(c.inputName, input);
    if (std::string(c.ddin) == "CONFIG") {
      ASSERT_EQ(::link(dir.file(c.inputName).c_str(),
                       dir.file("CONFIG").c_str()), 0);
    }
    const Names files = dir.list();
    Environment env = {{"DDIN", c.ddin}, {"ZIMSORT_MEMORY", kSpillingMemory}};
    if (c.ddout != nullptr) env.emplace_back("DDOUT", c.ddout);
    ProcessResult r = runProgram(programPath(c.program), env, dir.path());
    EXPECT_EQ(dir.read(c.inputName), input);
    if (c.refused == nullptr) {
      EXPECT_EQ(r.exitCode, 0) << visible(r.err);
      continue;
    }
    expectFatal(r, c.program, std::string("BQ: File status 91 on ") + c.refused);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.list(), files);
  }
}

// A work file that another process holds, by the lock a run holds its
// work files with, is never removed, emptied or shared: the PRO
// reorganizers are refused at once at their store, and every sort at the
// creation of its work file.
TEST(OwnFiles, WorkFileThatAnotherRunHolds) {
  const std::string input = spillingConfig();
  struct Case {
    const char* program;
    const char* workFile;
    const char* message;
  };
  const Case cases[] = {
      {"ZIMAREOR", "ZIMPREOR.$T1", "BQ: File status 91 on ZIMPREOR.$T1"},
      {"ZIMPREOR", "ZIMPREOR.$T1", "BQ: File status 91 on ZIMPREOR.$T1"},
      {"ZIMAREOR", "ZIMPREOR.$S1", "Error status 91 creating SORT/MERGE file"},
      {"ZIMXREXE", "ZIMREORG.TMP", "Error status 91 creating SORT/MERGE file"},
      {"ZIMREEXE", "ZIMREORG.TMP", "Error status 91 creating SORT/MERGE file"},
      {"ZIMPPATH", "ZIMREORG.TMP", "Error status 91 creating SORT/MERGE file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.workFile);
    TempDir dir;
    dir.write("IN.CFG", input);
    dir.write(c.workFile, "another run's");
    int fd = ::open(dir.file(c.workFile).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ProcessResult r = runProgram(
        programPath(c.program),
        {{"DDIN", "IN.CFG"}, {"DDOUT", "OUT.CFG"},
         {"ZIMSORT_MEMORY", kSpillingMemory}},
        dir.path());
    ::close(fd);
    expectFatal(r, c.program, c.message);
    if (std::string(c.workFile) == "ZIMPREOR.$T1") {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(dir.read(c.workFile), "another run's");
    EXPECT_EQ(dir.read("IN.CFG"), input);
  }
}

// Stress: pairs of runs of one program in one directory, the second
// started at many offsets into the first, in a fresh directory and in one
// where earlier runs that ended early left their work files. Each run
// either ends as the run alone does, byte for byte, or is refused with the
// fatal report of a work file that the other holds; no run ends with 0
// and a wrong output, and one of the two always completes.
TEST(OwnFiles, TwoRunsInOneDirectory) {
  const std::string input = spillingConfig();
  std::mt19937 random(5);
  for (const std::string program : kAllPrograms) {
    SCOPED_TRACE(program);
    auto env = [](const char* output) {
      return Environment{{"DDIN", "IN.CFG"}, {"DDOUT", output},
                         {"ZIMSORT_MEMORY", kSpillingMemory}};
    };
    ProcessResult alone;
    std::string aloneOutput;
    {
      TempDir dir;
      dir.write("IN.CFG", input);
      alone = runProgram(programPath(program), env("OUT.CFG"), dir.path());
      ASSERT_EQ(alone.exitCode, 0);
      aloneOutput = dir.read("OUT.CFG");
    }
    auto check = [&](const ProcessResult& r, const std::string& output) {
      if (r.exitCode == 0) {
        expectSameBytes(r.out, alone.out, "console or report");
        EXPECT_EQ(r.err, "");
        if (!isReport(program)) expectSameBytes(output, aloneOutput);
        return;
      }
      const std::string message = r.err.find("SORT/MERGE") != std::string::npos
                                      ? "Error status 91 creating SORT/MERGE file"
                                      : "BQ: File status 91 on ZIMPREOR.$T1";
      expectFatal(r, program, message);
    };
    // A run lasts some milliseconds: offsets from none to past its end.
    for (bool leftBehind : {false, true}) {
      for (long micros : {0L, 300L, 1000L, 2500L, 5000L, 9000L, 15000L}) {
        TempDir dir;
        dir.write("IN.CFG", input);
        if (leftBehind) {
          for (const char* workFile :
               {"ZIMPREOR.$T1", "ZIMPREOR.$S1", "ZIMREORG.TMP"}) {
            dir.write(workFile, "left by an earlier run");
          }
        }
        const auto offset = std::chrono::microseconds(
            micros + static_cast<long>(random() % 300));
        ProcessResult first;
        std::thread runFirst([&] {
          first =
              runProgram(programPath(program), env("OUT1.CFG"), dir.path());
        });
        std::this_thread::sleep_for(offset);
        ProcessResult second =
            runProgram(programPath(program), env("OUT2.CFG"), dir.path());
        runFirst.join();
        SCOPED_TRACE(std::to_string(offset.count()) +
                     (leftBehind ? " us, work files left behind" : " us"));
        check(first, dir.read("OUT1.CFG"));
        check(second, dir.read("OUT2.CFG"));
        EXPECT_TRUE(first.exitCode == 0 || second.exitCode == 0);
        EXPECT_EQ(dir.read("IN.CFG"), input);
      }
    }
  }
}

}  // namespace
}  // namespace zim::testing
