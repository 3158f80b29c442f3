// SPDX-License-Identifier: MIT
// A run under a real address-space limit (ulimit -v) three times smaller
// than its configuration: every program takes its sort's budget from what
// the limit leaves free, spills through its work file and ends as it ends
// without the limit, byte for byte, instead of running out of memory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/testing/sanitizers.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

// The address sanitizer's shadow memory no address-space limit of this
// size allows.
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
  for (const char* program :
       {"ZIMAREOR", "ZIMPREOR", "ZIMREEXE", "ZIMXREXE", "ZIMPPATH"}) {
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

}  // namespace
}  // namespace zim::testing
