// SPDX-License-Identifier: MIT

#include "common/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/run.h"
#include "common/testing/expect_fatal.h"
#include "common/testing/fault_platform.h"

namespace zim {
namespace {

// Keeps every write to standard output as one entry, or fails them all.
class WritesPlatform : public PosixPlatform {
 public:
  long write(int fd, const char* buffer, std::size_t count) override {
    if (fd != kStdout) return PosixPlatform::write(fd, buffer, count);
    if (failing) return -EIO;
    writes.emplace_back(buffer, count);
    return static_cast<long>(count);
  }
  std::vector<std::string> writes;
  bool failing = false;
};

// Each item is written at once, by itself; a line end is CR LF.
TEST(ConsoleTest, ItemsAreWrittenAtOnceInCallOrder) {
  WritesPlatform platform;
  zim::Run run(platform, "ZIMAREOR");
  Console& console = run.console();
  console.showItem("\x1B[1AREADING PRO ", false);
  console.showItem("MAIN    ", true);
  console.showCounter(42, 5, false);
  console.showItem(" PROS", true);
  console.showItem("", true);
  console.showLine("DONE");
  const std::string longText(1023, 'L');
  console.showItem(longText, true);
  EXPECT_EQ(platform.writes,
            (std::vector<std::string>{"\x1B[1AREADING PRO ", "MAIN    \r\n",
                                      "00042", " PROS\r\n", "\r\n",
                                      "DONE\r\n", longText + "\r\n"}));
}

// A stream that takes a few bytes at a time, and a write interrupted by a
// signal, still get every item whole and in order.
TEST(ConsoleTest, ShortAndInterruptedWritesGoOnWithTheRest) {
  for (StandardOutput use : {StandardOutput::kConsole, StandardOutput::kReport}) {
    FaultPlatform platform;
    platform.captureStreams();
    platform.limitStreamWrites(3);
    platform.failCall(Call::kWriteStdout, EINTR, 2, false);
    zim::Run run(platform, "ZIMPPATH", use);
    Console& console = run.console();
    console.showItem("\x1B[1AREADING PRO ", false);
    console.showCounter(123456, 5, true);
    console.showLine(std::string(1200, 'L'));
    EXPECT_EQ(platform.out(), "\x1B[1AREADING PRO 123456\r\n" +
                                  std::string(1200, 'L') + "\r\n");
  }
}

// A full non-blocking stream (EAGAIN) is waited for, and the rest of the
// item written: the item is neither dropped nor cut.
TEST(ConsoleTest, AFullNonBlockingStreamIsWaitedFor) {
  for (StandardOutput use : {StandardOutput::kConsole, StandardOutput::kReport}) {
    FaultPlatform platform;
    platform.captureStreams();
    platform.limitStreamWrites(4);
    platform.failCall(Call::kWriteStdout, EAGAIN, 1, false);
    zim::Run run(platform, "ZIMXREXE", use);
    run.console().showLine("PAGE: 01");
    platform.failCall(Call::kWriteStdout, EAGAIN, 0, false);
    run.console().showItem("NEXT", false);
    EXPECT_EQ(platform.out(), "PAGE: 01\r\nNEXT");
    EXPECT_EQ(platform.waits(), 2);
  }
}

TEST(ConsoleTest, CountersHaveAtLeastTheirWidth) {
  struct Case {
    std::int64_t value;
    int width;
    const char* text;
  };
  const Case cases[] = {
      {0, 5, "00000"},        {42, 5, "00042"},
      {99999, 5, "99999"},    {123456, 5, "123456"},
      {2147483647, 5, "2147483647"}, {7, 1, "7"},
      {7, 0, "7"},
  };
  for (const Case& c : cases) {
    WritesPlatform platform;
    zim::Run run(platform, "ZIMAREOR");
    Console& console = run.console();
    console.showCounter(c.value, c.width, true);
    EXPECT_EQ(platform.writes,
              std::vector<std::string>{std::string(c.text) + "\r\n"})
        << c.value;
  }
}

// On a console every error of the stream is ignored; the run goes on.
TEST(ConsoleTest, AFailingConsoleIsIgnored) {
  WritesPlatform platform;
  platform.failing = true;
  zim::Run run(platform, "ZIMAREOR");
  Console& console = run.console();
  console.showItem("LOST", true);
  console.showCounter(1, 5, false);
  platform.failing = false;
  console.showItem("SEEN", false);
  EXPECT_EQ(platform.writes, std::vector<std::string>{"SEEN"});
}

// A report is the run's product: a line that cannot be written ends the
// run with the fatal report on standard output, with the status of the
// error as for a line file, located at the call that showed the line. A
// reader that has gone is not such an error.
TEST(ConsoleDeathTest, AReportLineThatCannotBeWrittenIsFatal) {
  struct Case {
    int error;
    const char* message;
  };
  const Case cases[] = {
      {ENOSPC, "BQ: File status 34 on <STANDARD-OUTPUT>"},
      {EFBIG, "BQ: File status 34 on <STANDARD-OUTPUT>"},
      {EIO, "BQ: File status 97 on <STANDARD-OUTPUT>"},
      {EBADF, "BQ: File status 97 on <STANDARD-OUTPUT>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FaultPlatform platform;
    zim::Run run(platform, "ZIMXREXE", StandardOutput::kReport);
    platform.failCall(Call::kWriteStdout, c.error);
    EXPECT_FATAL(run.console().showLine("SECOND"), "ZIMXREXE", c.message);
    EXPECT_FATAL(run.console().showItem("ITEM", false), "ZIMXREXE", c.message);
    EXPECT_FATAL(run.console().showCounter(7, 5, true), "ZIMXREXE", c.message);
  }
  FaultPlatform platform;
  platform.captureStreams();
  zim::Run run(platform, "ZIMPPATH", StandardOutput::kReport);
  platform.failCall(Call::kWriteStdout, EPIPE, 0, false);
  run.console().showLine("GONE");
  run.console().showLine("SEEN");
  EXPECT_EQ(platform.out(), "SEEN\r\n");
}

}  // namespace
}  // namespace zim
