// SPDX-License-Identifier: MIT
// Fatal ends that a test machine cannot make for real on demand: the
// programs' own code runs in a forked child on the test platform, which
// fails one chosen call with a chosen errno (a full disk under the PRO
// store, a sort work file that access is denied to, that fills the disk or
// that cannot be read back). Each run must end with exactly the fatal
// report and exit code 99, show nothing more, remove a sort work file
// before its report, and leave its input unchanged.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/testing/fault_platform.h"
#include "datareorg/program.h"
#include "dataxref/program.h"
#include "proxref/program.h"
#include "reorg/program.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

using Names = std::vector<std::string>;

// Runs `run` in a forked child in `dir` on `platform`, with IN.CFG bound
// as its input and OUT.CFG as its output.
ProcessResult runBound(void (*run)(Platform&), FaultPlatform& platform,
                       const TempDir& dir) {
  platform.setEnv("DDIN", "IN.CFG");
  platform.setEnv("DDOUT", "OUT.CFG");
  return runForked([&] { run(platform); }, dir.path());
}

// The PRO store's first write finds the disk full (status 24) or fails
// otherwise (97), always at the same call: the entry of A, written when
// the header of B ends A's group. The store stays behind and no output
// is created.
TEST(FaultInjection, StoreOnAFullDisk) {
  const std::string input = config(
      {"INIPRO: A", "ENTPRN: A", "ENTDPR: B", "ENTPRN: B", "ENTDPR: A"});
  struct Case {
    int error;
    const char* status;
  };
  const Case cases[] = {
      {ENOSPC, "24"}, {EDQUOT, "24"}, {EFBIG, "24"}, {EIO, "97"}};
  std::string site;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    TempDir dir;
    dir.write("IN.CFG", input);
    FaultPlatform platform;
    platform.failCall(Call::kPwrite, c.error);
    ProcessResult r = runBound(reorg::runReorganizer, platform, dir);
    std::string offset = expectFatal(
        r, "ZIMAREOR",
        std::string("BQ: File status ") + c.status + " on ZIMPREOR.$T1");
    if (site.empty()) site = offset;
    EXPECT_EQ(offset, site);
    EXPECT_EQ(r.out,
              " \r\n\x1b[1A  READING PRO A             \r\n"
              "\x1b[1A  READING PRO B             \r\n")
        << visible(r.out);
    EXPECT_EQ(dir.list(), (Names{"IN.CFG", "ZIMPREOR.$T1"}));
    EXPECT_EQ(dir.read("IN.CFG"), input);
  }
}

// No descriptor left for the PRO store, the reorganizer's second open.
TEST(FaultInjection, NoDescriptorForTheStore) {
  const std::string input = config({"INIPRO: A", "ENTPRN: A", "ENTDPR: A"});
  TempDir dir;
  dir.write("IN.CFG", input);
  FaultPlatform platform;
  platform.failCall(Call::kOpen, EMFILE, 1);
  ProcessResult r = runBound(reorg::runReorganizer, platform, dir);
  expectFatal(r, "ZIMAREOR", "BQ: File status 91 on ZIMPREOR.$T1");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.list(), (Names{"IN.CFG"}));
  EXPECT_EQ(dir.read("IN.CFG"), input);
}

// The PRO store cannot be deleted at the end of the resequencing pass (its
// directory denies it): the outcome is not looked at, the run is complete
// and ends with exit code 0, and the store stays behind. It is the run's
// one removal: no stale store is there to be replaced.
TEST(FaultInjection, StoreThatCannotBeDeleted) {
  const std::string input = config({"INIPRO: A", "ENTPRN: A", "ENTDPR: B",
                                    "ENTPRN: B", "ENTPRN: C"});
  TempDir dir;
  dir.write("IN.CFG", input);
  FaultPlatform platform;
  platform.failCall(Call::kUnlink, EACCES, 0, false);
  ProcessResult r = runBound(reorg::runReorganizer, platform, dir);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("OUT.CFG"),
            written({"INIPRO: A", "ENTPRN: A", "ENTDPR: B"}));
  EXPECT_EQ(dir.list(), (Names{"IN.CFG", "OUT.CFG", "ZIMPREOR.$T1"}));
}

// Sort failures of the three programs that use no keyed file, on an input
// that their sort must take through the work file. `opens` is the number
// of files a program opens before its sort creates the work file.
TEST(FaultInjection, SortWorkFileFailures) {
  struct Program {
    const char* name;
    void (*run)(Platform&);
    int opens;
  };
  const Program programs[] = {
      {"ZIMXREXE", dataxref::runZimxrexe, 1},
      {"ZIMREEXE", datareorg::runZimreexe, 2},
      {"ZIMPPATH", proxref::runZimppath, 1},
  };
  struct Fault {
    Call call;
    int error;
    const char* message;
  };
  const Fault faults[] = {
      {Call::kOpen, EACCES, "Error status 91 creating SORT/MERGE file"},
      {Call::kOpen, EMFILE, "Error status 91 creating SORT/MERGE file"},
      {Call::kOpen, ENOENT, "Error status 92 creating SORT/MERGE file"},
      {Call::kPwrite, ENOSPC, "BQ: Error writing SORT/MERGE file"},
      {Call::kPwrite, EIO, "BQ: Error writing SORT/MERGE file"},
      {Call::kPread, EIO, "BQ: File status 97 on ZIMREORG.TMP"},
  };
  const std::string input = spillingConfig();
  for (const Program& program : programs) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(program.name) + " " + fault.message);
      TempDir dir;
      dir.write("IN.CFG", input);
      FaultPlatform platform;
      platform.setEnv("ZIMSORT_MEMORY", kSpillingMemory);
      platform.failCall(fault.call, fault.error,
                        fault.call == Call::kOpen ? program.opens : 0);
      ProcessResult r = runBound(program.run, platform, dir);
      expectFatal(r, program.name, fault.message);
      EXPECT_EQ(r.out, "");
      bool hasOutput = std::string_view(program.name) == "ZIMREEXE";
      const Names left =
          hasOutput ? Names{"IN.CFG", "OUT.CFG"} : Names{"IN.CFG"};
      EXPECT_EQ(dir.list(), left);
      if (hasOutput) {
        EXPECT_EQ(dir.read("OUT.CFG"), "\x1A");
      }
      EXPECT_EQ(dir.read("IN.CFG"), input);
    }
  }
}

}  // namespace
}  // namespace zim::testing
