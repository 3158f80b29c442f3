// SPDX-License-Identifier: MIT
// ZIMSORT_MEMORY as the programs read it: the sizes people write are
// taken and change no byte of the output; any other value ends the run
// with the fatal report that names the setting and the value, before the
// run reads or writes anything.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

using Names = std::vector<std::string>;

ProcessResult runWith(const char* program, const TempDir& dir,
                      const char* memory) {
  Environment env = kInOut;
  if (memory != nullptr) env.emplace_back("ZIMSORT_MEMORY", memory);
  return runProgram(programPath(program), env, dir.path());
}

TEST(MemorySetting, SizesPeopleWriteChangeNoByte) {
  const char* const values[] = {"64M",   "64MB", "64MiB", "64mib", "1G",
                                "2g",    "512K", "512k",  "512KB", "8000000",
                                "8000000B", ""};
  const std::string input = spillingConfig();
  // Every program reads the setting at its start, the PRO reorganizers too,
  // although their sort begins only after the load pass.
  for (const char* program : kAllPrograms) {
    TempDir plain;
    plain.write("IN.CFG", input);
    ProcessResult expected = runWith(program, plain, nullptr);
    ASSERT_EQ(expected.exitCode, 0) << program;
    for (const char* value : values) {
      SCOPED_TRACE(std::string(program) + " ZIMSORT_MEMORY=" + value);
      TempDir dir;
      dir.write("IN.CFG", input);
      ProcessResult r = runWith(program, dir, value);
      EXPECT_EQ(r.exitCode, 0);
      expectSameBytes(r.out, expected.out, "standard output");
      EXPECT_EQ(r.err, "");
      expectSameBytes(dir.read("OUT.CFG"), plain.read("OUT.CFG"), "DDOUT");
    }
  }
}

TEST(MemorySetting, AnythingElseEndsTheRunBeforeItStarts) {
  struct Case {
    const char* value;
    const char* shown;  // in the report
  };
  const Case cases[] = {
      {"1T", "1T"},
      {"abc", "abc"},
      {"-5", "-5"},
      {"+5", "+5"},
      {" 64M", " 64M"},
      {"64 M", "64 M"},
      {"64M ", "64M "},
      {"1.5G", "1.5G"},
      {"0x100000", "0x100000"},
      {"64iB", "64iB"},
      {"64MBB", "64MBB"},
      {"M", "M"},
      {"99999999999999999999999", "99999999999999999999999"},
      {"17179869184G", "17179869184G"},
      {"64M\nx", "64M?x"},
  };
  for (const char* program : kAllPrograms) {
    std::string site;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " ZIMSORT_MEMORY=" + c.value);
      TempDir dir;
      dir.write("IN.CFG", spillingConfig());
      ProcessResult r = runWith(program, dir, c.value);
      std::string offset = expectFatal(
          r, program, std::string("BQ: File status 94 on ZIMSORT_MEMORY=") +
                          c.shown);
      if (site.empty()) site = offset;
      EXPECT_EQ(offset, site) << "every case fails at the same call";
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.list(), Names{"IN.CFG"});
    }
  }
}

}  // namespace
}  // namespace zim::testing
