// SPDX-License-Identifier: MIT
// The PRO reorganizers read their input twice: an input that can be read
// only once (a pipe, a fifo, a terminal, a process substitution) is refused
// at its first open, and a file that changes between the two passes ends
// the run instead of giving an output that matches neither version. A
// file renamed over the input's name during the run changes nothing: the
// second pass reads the file that the first pass read. The one-pass
// programs keep reading pipes.
//
// A run is held inside its first pass by its own console: its standard
// output is a small pipe that the test stops reading, so the next
// progress line blocks it until the test has changed the input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/processes.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

// A tree of 5000 PROs under P0000, each with two children, after a first
// line of text: the load pass shows far more progress than a pipe holds.
std::string treeConfig() {
  std::vector<std::string> lines{"DSPOUT: FIRST LINE", "INIPRO: P0000"};
  addBinaryTree(lines, 5000, 4);
  return config(lines);
}

Environment inOut(const std::string& in) {
  return {{"DDIN", in}, {"DDOUT", "OUT.CFG"}};
}

// The run of `program` on `input` as a file, undisturbed, in `dir`: what
// a run in the tests below must give, or must give up to a point.
ProcessResult plainRun(const char* program, const std::string& input,
                       const TempDir& dir) {
  dir.write("IN.CFG", input);
  ProcessResult r = runProgram(programPath(program), inOut("IN.CFG"), dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r;
}

// Runs `program` in `cwd` with standard output into a pipe of one page.
// Once the output shows `marker`, the test stops reading, calls `meanwhile`
// while the run is held at its next console writes, then reads the rest.
ProcessResult runHeldAt(const std::string& program, const Environment& env,
                        const std::string& cwd, const std::string& marker,
                        const std::function<void()>& meanwhile) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    std::abort();
  }
  ::fcntl(outPipe[1], F_SETPIPE_SZ, 4096);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = startProcess({programPath(program)}, env, cwd,
                                 {null, outPipe[1], errPipe[1]});
  ::close(null);
  ::close(outPipe[1]);
  ::close(errPipe[1]);

  ProcessResult result;
  char buffer[64];  // small reads: the marker shows long before the end
  while (result.out.find(marker) == std::string::npos) {
    const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  const bool held = result.out.find(marker) != std::string::npos;
  EXPECT_TRUE(held) << "the run never showed " << marker;
  if (held) meanwhile();
  result.out += readToEnd(outPipe[0]);
  result.err = readToEnd(errPipe[0]);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  result.exitCode = waitFor(pid).exitCode;
  return result;
}

TEST(OneShotInput, ReorganizersRefuseAPipeAFifoATerminalAndAProcessSubstitution) {
  const std::string input = treeConfig();
  ::signal(SIGPIPE, SIG_IGN);  // writers that the run leaves behind
  for (const char* program : kProReorganizers) {
    SCOPED_TRACE(program);
    {
      TempDir dir;
      ProcessResult r = runProgram(programPath(program), inOut("/dev/stdin"),
                                   dir.path(), input);
      expectFatal(r, program, "BQ: File status 94 on STDIN");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.list(), std::vector<std::string>{});
    }
    {
      TempDir dir;
      ASSERT_EQ(::mkfifo(dir.file("FIFO").c_str(), 0600), 0);
      // A writer that comes back for as long as the run reads, so that a
      // run that opened the fifo a second time would read it again.
      std::atomic<bool> done = false;
      std::thread writer([&] {
        while (!done) {
          int fd = ::open(dir.file("FIFO").c_str(), O_WRONLY | O_NONBLOCK);
          if (fd < 0) {  // no reader yet
            ::usleep(1000);
            continue;
          }
          ::fcntl(fd, F_SETFL, 0);
          for (std::size_t at = 0; at < input.size();) {
            ssize_t n = ::write(fd, input.data() + at, input.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
          }
          ::close(fd);
        }
      });
      ProcessResult r = runProgram(programPath(program), inOut("FIFO"),
                                   dir.path());
      done = true;
      writer.join();
      expectFatal(r, program, "BQ: File status 94 on FIFO");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.list(), std::vector<std::string>{"FIFO"});
    }
    {
      // A terminal, whose user would have to type the configuration twice.
      TempDir dir;
      const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(master, 0);
      ASSERT_EQ(::grantpt(master), 0);
      ASSERT_EQ(::unlockpt(master), 0);
      const std::string terminal = ::ptsname(master);
      // Ends of input typed ahead, so that a run that did read the
      // terminal would end rather than wait.
      ASSERT_EQ(::write(master, "\x04\x04\x04\x04", 4), 4);
      ProcessResult r = runProgram(programPath(program), inOut(terminal),
                                   dir.path());
      ::close(master);
      expectFatal(r, program,
                  "BQ: File status 94 on " +
                      terminal.substr(terminal.rfind('/') + 1));
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(dir.list(), std::vector<std::string>{});
    }
    {
      TempDir dir;
      dir.write("IN.CFG", input);
      // The name of the substitution is the shell's: the script keeps
      // its last component for the test.
      dir.write("run.sh",
                "#!/bin/bash\n"
                "DDIN=<(/bin/cat IN.CFG 2>/dev/null) DDOUT=OUT.CFG /bin/sh -c "
                "'printf %s \"${DDIN##*/}\" > NAME; exec " +
                    programPath(program) + "'\n");
      ASSERT_EQ(::chmod(dir.file("run.sh").c_str(), 0700), 0);
      ProcessResult r = runProgram(dir.file("run.sh"), {}, dir.path());
      ASSERT_TRUE(dir.exists("NAME")) << r.err;
      expectFatal(r, program, "BQ: File status 94 on " + dir.read("NAME"));
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(dir.exists("OUT.CFG"));
      EXPECT_EQ(dir.read("IN.CFG"), input);
    }
  }
}

TEST(OneShotInput, OnePassProgramsReadAPipe) {
  const std::string input = spillingConfig();
  for (const char* program : {"ZIMREEXE", "ZIMXREXE", "ZIMPPATH"}) {
    SCOPED_TRACE(program);
    TempDir fromFile;
    const ProcessResult expected = plainRun(program, input, fromFile);
    TempDir fromPipe;
    ProcessResult r = runProgram(programPath(program), inOut("/dev/stdin"),
                                 fromPipe.path(), input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    expectSameBytes(r.out, expected.out, "standard output");
    expectSameBytes(fromPipe.read("OUT.CFG"), fromFile.read("OUT.CFG"),
                    "DDOUT");
  }
}

// A file renamed over the input's name during the first pass: the run
// reads the file it opened in both passes and ends as it would have
// without the rename.
TEST(OneShotInput, InputRenamedOverDuringTheRunIsReadFromItsOwnFile) {
  const std::string input = treeConfig();
  const std::string other = config({"INIPRO: Q0000", "ENTPRN: Q0000"});
  for (const char* program : kProReorganizers) {
    SCOPED_TRACE(program);
    TempDir plain;
    const ProcessResult expected = plainRun(program, input, plain);

    TempDir dir;
    dir.write("IN.CFG", input);
    dir.write("NEW.CFG", other);
    ProcessResult r = runHeldAt(program, inOut("IN.CFG"), dir.path(),
                                "READING PRO", [&] {
                                  ASSERT_EQ(::rename(dir.file("NEW.CFG").c_str(),
                                                     dir.file("IN.CFG").c_str()),
                                            0);
                                });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    expectSameBytes(r.out, expected.out, "console");
    expectSameBytes(dir.read("OUT.CFG"), plain.read("OUT.CFG"), "DDOUT");
    EXPECT_EQ(dir.read("IN.CFG"), other);
  }
}

// The input written over in place during the first pass: the second pass
// meets other bytes, and the run ends with the fatal report when it finds
// the end of the data, before DDOUT is created.
TEST(OneShotInput, InputChangedInPlaceDuringTheRunEndsIt) {
  const std::string input = treeConfig();
  for (const char* program : kProReorganizers) {
    SCOPED_TRACE(program);
    TempDir plain;
    const ProcessResult unchanged = plainRun(program, input, plain);
    // Everything the run shows up to the end of its second pass.
    const std::string secondPassEnd = "\x1b[1A  STARTING SORT PHASE";
    const std::size_t shown = unchanged.out.find(secondPassEnd);
    ASSERT_NE(shown, std::string::npos);

    TempDir dir;
    dir.write("IN.CFG", input);
    ProcessResult r = runHeldAt(program, inOut("IN.CFG"), dir.path(),
                                "READING PRO", [&] {
                                  // FIRST becomes GIRST, in the same file.
                                  int fd = ::open(dir.file("IN.CFG").c_str(),
                                                  O_WRONLY);
                                  ASSERT_GE(fd, 0);
                                  ASSERT_EQ(::pwrite(fd, "G", 1, 8), 1);
                                  ::close(fd);
                                });
    expectFatal(r, program, "BQ: File status 97 on IN.CFG");
    expectSameBytes(r.out, unchanged.out.substr(0, shown), "console");
    EXPECT_FALSE(dir.exists("OUT.CFG"));
  }
}

}  // namespace
}  // namespace zim::testing
