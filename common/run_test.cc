// SPDX-License-Identifier: MIT

#include "common/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "common/keyed_file.h"
#include "common/line_file.h"
#include "common/testing/expect_fatal.h"
#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"

namespace zim {
namespace {

class RunDeathTest : public test::ScratchDir {
 protected:
  FaultPlatform platform_;
  zim::Run run_{platform_, "ZIMREEXE"};
};

TEST_F(RunDeathTest, FatalReportBytes) {
  const CallSite site = CallSite::current();
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", callSiteCode(site));
  EXPECT_EQ(run_.fatalReport("BQ: File status 92 on <UNOPENED-FILE>", site),
            std::string("\r\n\nBQ: File status 92 on <UNOPENED-FILE>\r\n"
                        "Error detected at offset ") +
                hex + " in segment 00 of program ZIMREEXE\r\n");
  EXPECT_FATAL(run_.abortRun("ANY MESSAGE", CallSite::current()), "ZIMREEXE", "ANY MESSAGE");
}

// Standard error that takes a byte at a time, and is interrupted or full
// (non-blocking) on the way, still gets the whole report; one that cannot
// be written at all does not change the end.
TEST_F(RunDeathTest, FatalReportThroughShortAndInterruptedWrites) {
  for (int error : {EINTR, EAGAIN}) {
    SCOPED_TRACE(error);
    platform_.limitStreamWrites(1);
    platform_.failCall(Call::kWriteStderr, error, 5, false);
    EXPECT_FATAL(run_.abortRun("SHORT WRITES", CallSite::current()), "ZIMREEXE", "SHORT WRITES");
    platform_.clearFaults();
  }
  platform_.failCall(Call::kWriteStderr, EIO);
  EXPECT_EXIT(run_.abortRun("LOST", CallSite::current()),
              ::testing::ExitedWithCode(99), "^$");
}

// A run holds a bounded number of open files: the one past the bound is a
// fatal status on that file, at its open, not a file stopRun forgets.
TEST_F(RunDeathTest, OneFileMoreThanTheRunHoldsIsFatal) {
  std::vector<std::string> names;
  for (int i = 0; i < Run::kMaxOpenFiles; ++i) {
    names.push_back("K" + std::to_string(i));
  }
  std::vector<std::unique_ptr<KeyedFile>> files;
  for (const std::string& name : names) {
    files.push_back(
        std::make_unique<KeyedFile>(run_, Binding::literal(name), 10, 0, 8));
    files.back()->openFile(OpenMode::kOutput);
  }
  KeyedFile extra(run_, Binding::literal("EXTRA.KEY"), 10, 0, 8);
  const CallSite site = CallSite::current();
  EXPECT_EXIT(extra.openFile(OpenMode::kOutput, site),
              ::testing::ExitedWithCode(99),
              test::exactly(test::fatalReportFor(
                  "ZIMREEXE", "BQ: File status 91 on EXTRA.KEY", site)));
  // The bound itself is held.
  files.pop_back();
  KeyedFile last(run_, Binding::literal("LAST"), 10, 0, 8);
  last.openFile(OpenMode::kOutput);
  EXPECT_EXIT(run_.stopRun(), ::testing::ExitedWithCode(0), "^$");
}

// The code is fixed for a call site and tells different sites apart.
TEST(CallSiteCodeTest, FixedForEachSite) {
  auto here = [](CallSite site = CallSite::current()) { return site; };
  const CallSite a = here();
  const CallSite b = here();
  EXPECT_EQ(callSiteCode(a),
            callSiteCode(CallSite::current(a.file_name(), a.line())));
  EXPECT_NE(callSiteCode(a), callSiteCode(b));
  EXPECT_EQ(a.line() + 1, b.line());
}

TEST_F(RunDeathTest, StopRunExitsWithTheLowBitsOfReturnCode) {
  EXPECT_EXIT(run_.stopRun(), ::testing::ExitedWithCode(0), "^$");
  run_.setReturnCode(16);
  EXPECT_EXIT(run_.stopRun(), ::testing::ExitedWithCode(16), "^$");
  run_.setReturnCode(0x140);
  EXPECT_EXIT(run_.stopRun(), ::testing::ExitedWithCode(0x40), "^$");
}

// The end of a run closes what is still open: an output LineFile gets its
// Ctrl-Z, on a normal end and on a fatal one.
TEST_F(RunDeathTest, EndOfRunClosesOpenFiles) {
  writeBytes("IN.CFG", "A\r\n");
  platform_.setEnv("DDIN", "IN.CFG");
  // Each end runs in a child of its own, over files opened for it alone
  // (a child shares the parent's open files).
  for (int end = 0; end < 3; ++end) {
    SCOPED_TRACE(end);
    const std::string name = "OUT" + std::to_string(end) + ".CFG";
    platform_.setEnv("DDOUT", name);
    LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
    LineFile out(run_, Binding::environment("UT-S-DDOUT"), 16);
    KeyedFile store(run_, Binding::literal("ZIMPREOR.$T1[X]"), 10, 0, 8);
    in.openFile(OpenMode::kInput);
    out.openFile(OpenMode::kOutput);
    store.openFile(OpenMode::kOutput);
    out.writeRecord("ONE");
    out.writeRecord("TWO");
    if (end == 0) {
      EXPECT_EXIT(run_.stopRun(), ::testing::ExitedWithCode(0), "^$");
      EXPECT_EQ(readBytes(name), "ONE\r\nTWO\r\x1A");
    } else if (end == 1) {
      platform_.failCall(Call::kRead, EIO);
      EXPECT_FATAL(in.readNext(), "ZIMREEXE", "BQ: File status 97 on IN.CFG");
      EXPECT_EQ(readBytes(name), "ONE\r\nTWO\r\x1A");
    } else {
      // A full disk found while the run ends is a fatal end, not a normal
      // one, located at the call of stopRun.
      platform_.failCall(Call::kWrite, ENOSPC);
      EXPECT_FATAL(run_.stopRun(), "ZIMREEXE", ("BQ: File status 34 on " + name));
    }
    platform_.clearFaults();
  }
}

// A stop hook runs once, before the fatal report and before the files
// close, however the run stops; a stop inside it goes on without it.
TEST_F(RunDeathTest, StopHookRunsOnceBeforeTheEnd) {
  struct Hooked {
    LineFile* out;
    zim::Run* run;
    bool stopsAgain;
    static void atStop(void* context) {
      Hooked& hooked = *static_cast<Hooked*>(context);
      hooked.out->writeRecord("HOOK");
      if (hooked.stopsAgain) {
        hooked.run->abortRun("INNER", CallSite::current(__FILE__, 1));
      }
    }
  };
  for (int end = 0; end < 3; ++end) {
    SCOPED_TRACE(end);
    const std::string name = "HOOK" + std::to_string(end) + ".CFG";
    platform_.setEnv("DDOUT", name);
    LineFile out(run_, Binding::environment("UT-S-DDOUT"), 16);
    out.openFile(OpenMode::kOutput);
    Hooked hooked{&out, &run_, end == 2};
    run_.setStopHook(&Hooked::atStop, &hooked);
    const CallSite outer = CallSite::current();
    const CallSite inner = CallSite::current(__FILE__, 1);
    if (end == 0) {
      EXPECT_EXIT(run_.stopRun(), ::testing::ExitedWithCode(0), "^$");
    } else if (end == 1) {
      EXPECT_EXIT(run_.abortRun("OUTER", outer), ::testing::ExitedWithCode(99),
                  test::exactly(test::fatalReportFor("ZIMREEXE", "OUTER", outer)));
    } else {
      EXPECT_EXIT(run_.abortRun("OUTER", outer), ::testing::ExitedWithCode(99),
                  test::exactly(test::fatalReportFor("ZIMREEXE", "INNER", inner)));
    }
    EXPECT_EQ(readBytes(name), "HOOK\r\x1A");
    run_.setStopHook(nullptr, nullptr);
    out.closeFile();
  }
  // A hook set to none is forgotten.
  EXPECT_EXIT(run_.stopRun(), ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace zim
