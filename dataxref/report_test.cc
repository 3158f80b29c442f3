// SPDX-License-Identifier: MIT
// The report's lines are built on a second thread when the platform gives
// one and written on the run's own: the run's bytes must be those of a
// run with a single thread, also when a write of the report fails.

#include "dataxref/report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/testing/fault_platform.h"
#include "common/testing/one_thread.h"
#include "dataxref/item_pipe.h"
#include "dataxref/program.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

// The test platform with no second thread to give.
using OneThreadPlatform = OneThread<FaultPlatform>;

// Items in all three sections, some with continuation lines, over
// several pages and several batches of lines.
std::string manyReferences() {
  std::vector<std::string> lines;
  char text[64];
  for (int i = 0; i < 1600; ++i) {
    std::snprintf(text, sizeof text, "ENTDIN: D%04d", i);
    lines.emplace_back(text);
  }
  lines.emplace_back("ENTDBN: BASE");
  for (int p = 0; p < 400; ++p) {
    std::snprintf(text, sizeof text, "ENTPRN: P%04d", p);
    lines.emplace_back(text);
    for (int k = 0; k < 1 + p % 11; ++k) {
      std::snprintf(text, sizeof text, "ENTODN: D%04d",
                    (p * 7 + k * 13) % 1600);
      lines.emplace_back(text);
    }
    std::snprintf(text, sizeof text, "ENTXPR: =D%04d+D%04d", p % 1600,
                  (p * 3) % 1600);
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "ENTDBR: D%04d D%04d", (p * 5) % 1600,
                  (p * 9) % 1600);
    lines.emplace_back(text);
  }
  return config(lines);
}

ProcessResult runOn(FaultPlatform& platform, const std::string& input) {
  TempDir dir;
  dir.write("IN.CFG", input);
  platform.setEnv("DDIN", "IN.CFG");
  return runForked([&] { dataxref::runZimxrexe(platform); }, dir.path());
}

TEST(XrefReportThreads, BytesOfOneThreadAlsoWhenAWriteFails) {
  const std::string input = manyReferences();
  FaultPlatform whole;
  const ProcessResult done = runOn(whole, input);
  ASSERT_EQ(done.exitCode, 0);
  ASSERT_EQ(done.err, "");
  // Far more than the lines that wait to be written at once.
  ASSERT_GT(done.out.size(), 3 * dataxref::ItemPipe::kBatches *
                                 dataxref::ItemPipe::kBatchBytes);

  struct Fault {
    int error;  // 0: none
    int skip;   // writes of standard output that succeed first
  };
  // The first line, one within the first page, one far on, and
  // both statuses a write of the report can give.
  const Fault faults[] = {{0, 0},      {ENOSPC, 0},    {ENOSPC, 61},
                          {EFBIG, 1800}, {EIO, 2500}};
  for (const Fault& fault : faults) {
    SCOPED_TRACE(std::to_string(fault.error) + " after " +
                 std::to_string(fault.skip));
    FaultPlatform threads;
    OneThreadPlatform single;
    if (fault.error != 0) {
      threads.failCall(Call::kWriteStdout, fault.error, fault.skip);
      single.failCall(Call::kWriteStdout, fault.error, fault.skip);
    }
    const ProcessResult a = runOn(threads, input);
    const ProcessResult b = runOn(single, input);
    EXPECT_EQ(a.exitCode, b.exitCode);
    expectSameBytes(a.out, b.out, "standard output");
    expectSameBytes(a.err, b.err, "standard error");
    if (fault.error == 0) {
      EXPECT_EQ(a.exitCode, 0);
      expectSameBytes(a.out, done.out, "standard output");
      continue;
    }
    // The lines before the failing one, and the fatal report.
    EXPECT_EQ(a.exitCode, 99);
    std::size_t end = 0;
    for (int i = 0; i < fault.skip; ++i) end = done.out.find('\n', end) + 1;
    expectSameBytes(a.out, done.out.substr(0, end), "standard output");
    EXPECT_NE(a.err.find("on <STANDARD-OUTPUT>"), std::string::npos)
        << visible(a.err);
  }
}

}  // namespace
}  // namespace zim::testing
