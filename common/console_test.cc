#include "common/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/platform.h"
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
  Console console(platform);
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
  FaultPlatform platform;
  platform.captureStreams();
  platform.limitStreamWrites(3);
  platform.failCall(Call::kWriteStdout, EINTR, 2, false);
  Console console(platform);
  console.showItem("\x1B[1AREADING PRO ", false);
  console.showCounter(123456, 5, true);
  console.showLine(std::string(1200, 'L'));
  EXPECT_EQ(platform.out(), "\x1B[1AREADING PRO 123456\r\n" +
                                std::string(1200, 'L') + "\r\n");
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
    Console console(platform);
    console.showCounter(c.value, c.width, true);
    EXPECT_EQ(platform.writes,
              std::vector<std::string>{std::string(c.text) + "\r\n"})
        << c.value;
  }
}

TEST(ConsoleTest, AFailingStreamIsIgnored) {
  WritesPlatform platform;
  platform.failing = true;
  Console console(platform);
  console.showItem("LOST", true);
  console.showCounter(1, 5, false);
  platform.failing = false;
  console.showItem("SEEN", false);
  EXPECT_EQ(platform.writes, std::vector<std::string>{"SEEN"});
}

}  // namespace
}  // namespace zim
