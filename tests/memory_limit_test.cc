// SPDX-License-Identifier: MIT
// Runs under a real limit of the address space (ulimit -v, RLIMIT_AS).
// Under a limit three times smaller than its configuration every program
// takes its sort's budget from what the limit leaves free, spills through
// its work file and ends as it ends without the limit, byte for byte.
// Under a limit too small for the configuration a run ends with its
// report of a lack of memory, never with an abort. Every run here is
// under such a limit, which no sanitizer's shadow memory fits in, so the
// builds under a sanitizer leave this program out or skip its tests.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/testing/sanitizers.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

// The address sanitizer's shadow memory no address-space limit of these
// sizes allows.
using test::kSanitized;

constexpr long kLimitKb = 24 * 1024;

// A configuration of at least `bytes` bytes in groups of about 13 KB:
// PROs in a tree under P00000 (30 destinations each) with 170 lines of
// text each, and a data item whose 100 expressions name four others each.
std::string configOf(std::size_t bytes) {
  // A group without its destinations takes 13352 bytes.
  const int kPros = static_cast<int>(bytes / 13352) + 1;
  std::string text = "INIPRO: P00000\r\n";
  char line[96];
  for (int i = 0; i < kPros; ++i) {
    std::snprintf(line, sizeof line, "ENTPRN: P%05d\r\n", i);
    text += line;
    for (int k = 30 * i + 1; k <= 30 * i + 30 && k < kPros; ++k) {
      std::snprintf(line, sizeof line, "ENTDPR: P%05d\r\n", k);
      text += line;
    }
    for (int k = 0; k < 170; ++k) {
      std::snprintf(line, sizeof line,
                    "ENTTXT: line %03d of the text of PRO P%05d, as written\r\n",
                    k, i);
      text += line;
    }
    std::snprintf(line, sizeof line, "ENTDIN: D%05d\r\n", i);
    text += line;
    for (int k = 0; k < 100; ++k) {
      std::snprintf(line, sizeof line, "ENTXPR: =D%05d+D%05d*D%05d-D%05d\r\n",
                    (i * 7919 + k) % kPros, (i * 31 + k * 7) % kPros,
                    (k * 13) % kPros, (i + k) % kPros);
      text += line;
    }
  }
  return text;
}

TEST(MemoryLimit, RunsThreeTimesLargerThanTheLimitSpillAndAgree) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space";
  const std::string input = configOf(3 * kLimitKb * 1024);
  ASSERT_GE(input.size(), 3u * kLimitKb * 1024);
  for (const char* program : kAllPrograms) {
    SCOPED_TRACE(program);
    TempDir free;
    free.write("IN.CFG", input);
    Environment env{{"DDIN", "IN.CFG"}, {"DDOUT", "OUT.CFG"}};
    ProcessResult expected = runProgram(programPath(program), env, free.path());
    ASSERT_EQ(expected.exitCode, 0) << visible(expected.err);

    TempDir capped;
    capped.write("IN.CFG", input);
    capped.write("capped.sh", "#!/bin/sh\nulimit -v " + std::to_string(kLimitKb) +
                                  " || exit 125\nexec " + programPath(program) +
                                  "\n");
    ::chmod(capped.file("capped.sh").c_str(), 0700);
    ProcessResult r = runProgram(capped.file("capped.sh"), env, capped.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    expectSameBytes(r.out, expected.out, "standard output");
    expectSameBytes(capped.read("OUT.CFG"), free.read("OUT.CFG"), "DDOUT");
    std::vector<std::string> left = free.list();
    left.push_back("capped.sh");
    EXPECT_EQ(capped.list(), left);
  }
}

// Under a cap on the address space, a run's threads (their stacks and
// their heaps) would come out of what the sort took its budget from, so a
// run under a cap keeps to one thread. With a small configuration, under
// caps from 12 to 48 MiB, tight for threads that each take a stack and a
// heap of their own: a run given every processor ends as a run pinned to
// one does, byte for byte, and leaves the same files.
TEST(MemoryLimit, ThreadsChangeNothingUnderACap) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space";
  cpu_set_t processors;
  if (::sched_getaffinity(0, sizeof processors, &processors) == 0 &&
      CPU_COUNT(&processors) < 2) {
    GTEST_SKIP() << "one processor: every run is a run pinned to one";
  }
  const std::string input = configOf(256 * 1024);
  for (const char* program : {"ZIMXREXE", "ZIMCHECK", "ZIMAREOR"}) {
    const bool check = std::string(program) == "ZIMCHECK";
    const Environment env = check ? Environment{} : kInOut;
    const std::vector<std::string> args =
        check ? std::vector<std::string>{"IN.CFG"} : std::vector<std::string>{};
    for (std::uint64_t kb = 12 * 1024; kb <= 48 * 1024; kb += 512) {
      SCOPED_TRACE(std::string(program) + " under " + std::to_string(kb) +
                   " KiB");
      ProcessResult results[2];
      std::vector<std::string> left[2];
      std::string output[2];  // OUT.CFG, where a run leaves one
      for (int pinned = 0; pinned < 2; ++pinned) {
        TempDir dir;
        dir.write("IN.CFG", input);
        RunLimits limits;
        limits.addressSpace = kb << 10;
        limits.oneProcessor = pinned == 1;
        results[pinned] =
            runProgram(programPath(program), env, dir.path(), limits, {}, args);
        left[pinned] = dir.list();
        if (dir.exists("OUT.CFG")) output[pinned] = dir.read("OUT.CFG");
      }
      EXPECT_EQ(results[0].exitCode, results[1].exitCode);
      expectSameBytes(results[0].out, results[1].out, "standard output");
      expectSameBytes(results[0].err, results[1].err, "standard error");
      EXPECT_EQ(left[0], left[1]);
      expectSameBytes(output[0], output[1], "OUT.CFG");
    }
  }
}

// Many PROs under a cap on the address space, raised until a run
// completes: each run either ends with the fatal report of a lack of
// memory, never with an abort, or completes byte for byte as without the
// cap. The store's own index is what fails under some of the caps.
TEST(OwnFiles, ManyProsUnderAMemoryCap) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve the address space";
  std::vector<std::string> lines = {"INIPRO: P000000"};
  // A binary tree: half of the PROs are numbered, the leaves orphans.
  addBinaryTree(lines, 100000, 6);
  const std::string input = config(lines);
  Environment env = kInOut;
  env.emplace_back("ZIMSORT_MEMORY", "2M");
  TempDir free;
  free.write("IN.CFG", input);
  ProcessResult unlimited = runProgram(programPath("ZIMAREOR"), env, free.path());
  ASSERT_EQ(unlimited.exitCode, 0) << visible(unlimited.err);
  const std::string output = free.read("OUT.CFG");
  const std::vector<std::string> shortages = {
      "BQ: File status 96 on ZIMPREOR.$T1", "BQ: File status 96 on IN.CFG",
      "BQ: File status 96 on OUT.CFG", "BQ: Out of memory in SORT/MERGE"};
  bool storeFailed = false;
  bool completed = false;
  for (std::uint64_t megabytes = 8; megabytes <= 512; megabytes += 16) {
    SCOPED_TRACE(megabytes);
    TempDir dir;
    dir.write("IN.CFG", input);
    RunLimits limits;
    limits.addressSpace = megabytes << 20;
    ProcessResult r = runProgram(programPath("ZIMAREOR"), env, dir.path(), limits);
    if (r.exitCode == 0) {
      completed = true;
      expectSameBytes(r.out, unlimited.out, "console");
      expectSameBytes(dir.read("OUT.CFG"), output);
      break;
    }
    ASSERT_EQ(r.exitCode, 99) << visible(r.err);
    ASSERT_GE(r.err.size(), 3u);
    std::string message = r.err.substr(3, r.err.find("\r\nError") - 3);
    EXPECT_NE(std::find(shortages.begin(), shortages.end(), message),
              shortages.end())
        << visible(r.err);
    expectFatal(r, "ZIMAREOR", message);
    if (message == shortages[0]) storeFailed = true;
    EXPECT_EQ(dir.read("IN.CFG"), input);
  }
  EXPECT_TRUE(storeFailed);
  EXPECT_TRUE(completed);
}

// A configuration too large for the process's memory limit (here 100
// thousand PROs under 64 MiB of address space) ends the check with a
// one-line error and exit code 2, never with an abort.
TEST(Check, OutOfMemoryIsAOneLineError) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  }
  std::vector<std::string> lines;
  for (int i = 0; i < 100000; ++i) {
    lines.push_back("ENTPRN: P" + std::to_string(1000000 + i));
  }
  TempDir dir;
  dir.write("big.cfg", config(lines));
  RunLimits limits;
  limits.addressSpace = std::uint64_t{64} << 20;
  ProcessResult r = runProgram(programPath("ZIMCHECK"), {}, dir.path(),
                               limits, {}, {"big.cfg"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "ZIMCHECK: out of memory (the limit of this process is too small "
            "for the configuration)\n");
}

}  // namespace
}  // namespace zim::testing
