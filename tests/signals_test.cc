// SPDX-License-Identifier: MIT
// Interrupted runs: SIGINT, SIGTERM and SIGHUP sent to a running program.
// The sort's work file goes, the PRO store stays (as after any early end),
// and the program dies by the very signal, so its caller sees it.
//
// Each run is held where the test wants it by a reader that stops
// reading: its report pipe or its output FIFO fills and the program waits
// in a write, with its work files in place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/processes.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

using Names = std::vector<std::string>;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Reads from `fd` until at least one byte has come, then stops: from then
// on the writer fills the pipe and waits. False if nothing came.
bool firstBytes(int fd) {
  pollfd watched{fd, POLLIN, 0};
  if (::poll(&watched, 1, 60000) <= 0) return false;
  char buffer[512];
  return ::read(fd, buffer, sizeof buffer) > 0;
}

// Waits until the pipe of `fd` holds `bytes` unread: its writer is then
// waiting for room, or about to.
bool pipeHolds(int fd, int bytes) {
  for (int tries = 0; tries < 60000; ++tries) {
    int held = 0;
    if (::ioctl(fd, FIONREAD, &held) == 0 && held >= bytes) return true;
    ::usleep(1000);
  }
  return false;
}

void closeFd(int fd) {
  if (fd >= 0) ::close(fd);
}

// A pipe of 64 KB, whatever the machine's default, so that the outputs of
// these runs overfill it. Returns the read end in ends[0].
void smallPipe(int ends[2]) {
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::fcntl(ends[0], F_SETPIPE_SZ, 65536);
}

std::string runOf(const char* program, int signal) {
  return std::string(program) + " signal " + std::to_string(signal);
}

// Starts `program` in `dir` with its standard output into a small pipe,
// whose read end goes to `held`, and /dev/null for its other streams.
pid_t startHeldByPipe(const char* program, const Environment& env,
                      const TempDir& dir, int* held,
                      const std::vector<int>& ignored = {}) {
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int ends[2];
  smallPipe(ends);
  pid_t pid = startProcess({programPath(program)}, env, dir.path(),
                           {null, ends[1], null}, ignored);
  closeFd(ends[1]);
  closeFd(null);
  *held = ends[0];
  return pid;
}

// A sort that spills, interrupted while it returns its records: the cross
// references are held by their report, the reorganizers by DDOUT, a FIFO.
TEST(Signals, InterruptedSortRemovesItsWorkFile) {
  struct Case {
    const char* program;
    const char* workFile;
  };
  const Case cases[] = {
      {"ZIMAREOR", "ZIMPREOR.$S1"}, {"ZIMPREOR", "ZIMPREOR.$S1"},
      {"ZIMREEXE", "ZIMREORG.TMP"}, {"ZIMXREXE", "ZIMREORG.TMP"},
      {"ZIMPPATH", "ZIMREORG.TMP"},
  };
  const std::string many = spillingConfig();
  const std::string few = fewProsManyRecords(3000);
  for (const Case& c : cases) {
    const bool report = isReport(c.program);
    for (int signal : kSignals) {
      SCOPED_TRACE(runOf(c.program, signal));
      TempDir dir;
      dir.write("IN.CFG", report ? many : few);
      int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      int ends[2];
      smallPipe(ends);
      int held = ends[0];
      int out = ends[1];
      if (!report) {
        closeFd(ends[0]);
        closeFd(ends[1]);
        out = null;
        ASSERT_EQ(::mkfifo(dir.file("OUT.CFG").c_str(), 0600), 0);
        held = ::open(dir.file("OUT.CFG").c_str(),
                      O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ::fcntl(held, F_SETPIPE_SZ, 65536);
      }
      pid_t pid = startProcess({programPath(c.program)}, kSpillingRun,
                               dir.path(), {null, out, null});
      if (out != null) closeFd(out);
      closeFd(null);
      const bool waiting = firstBytes(held);
      EXPECT_TRUE(waiting);
      EXPECT_TRUE(dir.exists(c.workFile)) << "the run holds its work file";
      ::kill(pid, signal);
      EXPECT_EQ(waitFor(pid), killedBy(signal));
      closeFd(held);
      Names left{"IN.CFG"};
      if (!report) left.push_back("OUT.CFG");
      EXPECT_EQ(dir.list(), left);
    }
  }
}

// The PRO reorganizers interrupted while they walk the tree, held by a
// console that nobody reads: the store stays; no sort work file is left.
TEST(Signals, InterruptedReorganizerKeepsItsStore) {
  const std::string many = spillingConfig();
  for (const char* program : kProReorganizers) {
    for (int signal : kSignals) {
      SCOPED_TRACE(runOf(program, signal));
      TempDir dir;
      dir.write("IN.CFG", many);
      int held;
      pid_t pid = startHeldByPipe(program, kSpillingRun, dir, &held);
      EXPECT_TRUE(pipeHolds(held, 60000));
      EXPECT_TRUE(dir.exists("ZIMPREOR.$T1"));
      ::kill(pid, signal);
      EXPECT_EQ(waitFor(pid), killedBy(signal));
      closeFd(held);
      EXPECT_EQ(dir.list(), (Names{"IN.CFG", "ZIMPREOR.$T1"}));
    }
  }
}

// A signal that the program was started with ignored (as under nohup)
// stays ignored: the run goes on and finishes, its work file removed by
// the sort's own end.
TEST(Signals, SignalIgnoredAtTheStartStaysIgnored) {
  const std::string many = spillingConfig();
  TempDir good;
  good.write("IN.CFG", many);
  const Environment env{{"DDIN", "IN.CFG"},
                        {"ZIMSORT_MEMORY", kSpillingMemory}};
  ProcessResult done = runProgram(programPath("ZIMXREXE"), env, good.path());
  ASSERT_EQ(done.exitCode, 0);
  for (int signal : kSignals) {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.write("IN.CFG", many);
    int held;
    pid_t pid = startHeldByPipe("ZIMXREXE", env, dir, &held, {signal});
    EXPECT_TRUE(pipeHolds(held, 60000));
    EXPECT_TRUE(dir.exists("ZIMREORG.TMP"));
    ::kill(pid, signal);
    const std::string shown = readToEnd(held);
    closeFd(held);
    EXPECT_EQ(waitFor(pid), exited(0));
    EXPECT_TRUE(shown == done.out) << "the whole report";
    EXPECT_EQ(dir.list(), Names{"IN.CFG"});
  }
}

}  // namespace
}  // namespace zim::testing
