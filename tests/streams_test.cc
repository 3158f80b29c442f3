// SPDX-License-Identifier: MIT
// What surrounds a run, made for real: standard streams closed at the
// start, a standard output that is full, read-only, a pipe whose reader has
// quit, a non-blocking pipe read slowly, and a file-size limit set by the
// shell. The reorganizers' product is their output file: whatever happens
// to the console, they finish it, the same bytes as in a run with nothing
// in the way. The two cross references' product is their report: a report
// that cannot be written ends the run with the fatal report, and one whose
// reader quit ends the process by SIGPIPE. A full non-blocking pipe is no
// error for anyone. Under a file-size limit every program ends with the
// status of a full disk for the file that met the limit.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/processes.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

using Names = std::vector<std::string>;

// What a run with nothing in its way writes: its standard output and its
// output file. Standard output is larger than a pipe holds for every
// program but ZIMREEXE, whose console is one line.
struct Reference {
  std::string out;
  std::string ddout;
};

const Reference& reference(const std::string& program,
                           const std::string& input) {
  static std::map<std::pair<std::string, std::string>, Reference> known;
  auto key = std::make_pair(program, input);
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  TempDir dir;
  dir.write("IN.CFG", input);
  ProcessResult r = runProgram(programPath(program), kInOut, dir.path());
  EXPECT_EQ(r.exitCode, 0) << program << visible(r.err);
  EXPECT_EQ(r.err, "");
  Reference made{r.out, isReport(program) ? "" : dir.read("OUT.CFG")};
  return known.emplace(key, made).first->second;
}

// The files a complete run leaves beside its input: for a program that
// writes a configuration, its output, the same bytes as `done`'s.
void expectFilesOfACompleteRun(std::string_view program, const TempDir& dir,
                               const Reference& done) {
  if (isReport(program)) {
    EXPECT_EQ(dir.list(), Names{"IN.CFG"});
    return;
  }
  EXPECT_EQ(dir.list(), (Names{"IN.CFG", "OUT.CFG"}));
  expectSameBytes(dir.read("OUT.CFG"), done.ddout, "DDOUT");
}

// A descriptor for a child's stream, closed in the parent when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct Pipe {
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    read = std::make_unique<Fd>(ends[0]);
    write = std::make_unique<Fd>(ends[1]);
  }
  std::unique_ptr<Fd> read;
  std::unique_ptr<Fd> write;
};

// Closed descriptors 0, 1 and 2 are given to /dev/null before the run
// opens anything, so no file of the run takes one of their numbers: the
// output file never begins with console lines. A cross reference whose
// standard output is closed has nowhere to put its report and ends at
// once with the fatal report.
TEST(Streams, ClosedStandardStreams) {
  struct Closure {
    const char* name;
    bool in, out, err;
  };
  const Closure closures[] = {
      {"<&-", true, false, false},
      {">&-", false, true, false},
      {"2>&-", false, false, true},
      {"<&- >&-", true, true, false},
      {"<&- >&- 2>&-", true, true, true},
  };
  const std::string input = spillingConfig();
  for (const char* program : kAllPrograms) {
    const Reference& done = reference(program, input);
    std::string site;
    for (const Closure& c : closures) {
      SCOPED_TRACE(std::string(program) + " " + c.name);
      TempDir dir, streams;
      dir.write("IN.CFG", input);
      Fd in("/dev/null", O_RDONLY);
      Fd out(streams.file("out"), O_WRONLY | O_CREAT | O_TRUNC);
      Fd err(streams.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
      Ended ended = waitFor(startProcess(
          {programPath(program)}, kInOut, dir.path(),
          {c.in ? kClosed : in.get(), c.out ? kClosed : out.get(),
           c.err ? kClosed : err.get()}));
      const std::string shown = streams.read("out");
      const std::string reported = streams.read("err");
      if (isReport(program) && c.out) {
        EXPECT_EQ(ended, exited(99));
        EXPECT_EQ(dir.list(), Names{"IN.CFG"});
        if (!c.err) {
          ProcessResult r{99, shown, reported};
          std::string offset =
              expectFatal(r, program, "BQ: File status 97 on <STANDARD-OUTPUT>");
          if (site.empty()) site = offset;
          EXPECT_EQ(offset, site) << "every case ends at the run's start";
        }
        continue;
      }
      EXPECT_EQ(ended, exited(0));
      expectFilesOfACompleteRun(program, dir, done);
      expectSameBytes(shown, c.out ? "" : done.out, "standard output");
      EXPECT_EQ(reported, "");
      EXPECT_EQ(dir.read("IN.CFG"), input);
    }
  }
}

// With standard error closed, the fatal report of a run that has files
// open (the PRO store, ZIMREEXE's output) goes nowhere, and into none of
// them: the files left are those, byte for byte, that the same run leaves
// with its streams open.
TEST(Streams, FatalReportWithStandardErrorClosed) {
  const std::string input = spillingConfig();
  const Environment env{{"DDIN", "IN.CFG"},
                        {"DDOUT", "OUT.CFG"},
                        {"ZIMSORT_MEMORY", "1K"}};
  for (const char* program : kReorganizers) {
    TempDir seen;
    seen.write("IN.CFG", input);
    ProcessResult r = runProgram(programPath(program), env, seen.path());
    expectFatal(r, program, "BQ: Out of memory in SORT/MERGE");
    for (bool outClosed : {false, true}) {
      SCOPED_TRACE(std::string(program) + (outClosed ? " >&- 2>&-" : " 2>&-"));
      TempDir dir;
      dir.write("IN.CFG", input);
      Fd null("/dev/null", O_RDWR);
      Ended ended = waitFor(startProcess(
          {programPath(program)}, env, dir.path(),
          {null.get(), outClosed ? kClosed : null.get(), kClosed}));
      EXPECT_EQ(ended, exited(99));
      ASSERT_EQ(dir.list(), seen.list());
      for (const std::string& name : seen.list()) {
        expectSameBytes(dir.read(name), seen.read(name), name);
      }
    }
  }
}

// Standard output that cannot take a line: a device that is always full
// (status 34, no room) or a descriptor open for reading only (97). The
// cross references end at their first report line; the reorganizers
// ignore the console and finish.
TEST(Streams, StandardOutputThatCannotBeWritten) {
  struct Case {
    const char* name;
    const char* path;
    int flags;
    const char* message;
  };
  const Case cases[] = {
      {"/dev/full", "/dev/full", O_WRONLY,
       "BQ: File status 34 on <STANDARD-OUTPUT>"},
      {"read only", "IN.CFG", O_RDONLY,
       "BQ: File status 97 on <STANDARD-OUTPUT>"},
  };
  const std::string input = spillingConfig();
  for (const char* program : kAllPrograms) {
    const Reference& done = reference(program, input);
    std::string site;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + " " + c.name);
      TempDir dir, streams;
      dir.write("IN.CFG", input);
      Fd in("/dev/null", O_RDONLY);
      Fd out(c.path[0] == '/' ? c.path : dir.file(c.path), c.flags);
      Fd err(streams.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
      Ended ended = waitFor(startProcess({programPath(program)}, kInOut,
                                         dir.path(),
                                         {in.get(), out.get(), err.get()}));
      EXPECT_EQ(dir.read("IN.CFG"), input);
      if (isReport(program)) {
        ProcessResult r{ended.exitCode, "", streams.read("err")};
        EXPECT_EQ(ended.signal, 0);
        std::string offset = expectFatal(r, program, c.message);
        if (site.empty()) site = offset;
        EXPECT_EQ(offset, site) << "both fail at the first report line";
        EXPECT_EQ(dir.list(), Names{"IN.CFG"});
        continue;
      }
      EXPECT_EQ(ended, exited(0));
      EXPECT_EQ(streams.read("err"), "");
      expectFilesOfACompleteRun(program, dir, done);
    }
  }
}

// A reader that has quit before the run writes anything, with SIGPIPE left
// as the shell leaves it and as a parent that ignores it leaves it: the
// reorganizers finish their output and remove their work files; the cross
// references end by SIGPIPE, as a report whose reader has gone does, and
// say nothing.
TEST(Streams, ReaderThatHasQuit) {
  const std::string input = spillingConfig();
  for (const char* program : kAllPrograms) {
    const Reference& done = reference(program, input);
    for (bool ignoredByParent : {false, true}) {
      SCOPED_TRACE(std::string(program) +
                   (ignoredByParent ? " SIGPIPE ignored" : " SIGPIPE default"));
      TempDir dir, streams;
      dir.write("IN.CFG", input);
      Pipe pipe;
      pipe.read->reset();
      Fd in("/dev/null", O_RDONLY);
      Fd err(streams.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
      Ended ended = waitFor(startProcess(
          {programPath(program)}, kInOut, dir.path(),
          {in.get(), pipe.write->get(), err.get()},
          ignoredByParent ? std::vector<int>{SIGPIPE} : std::vector<int>{}));
      EXPECT_EQ(streams.read("err"), "");
      EXPECT_EQ(dir.read("IN.CFG"), input);
      if (isReport(program)) {
        EXPECT_EQ(ended, killedBy(SIGPIPE));
        EXPECT_EQ(dir.list(), Names{"IN.CFG"});
        continue;
      }
      EXPECT_EQ(ended, exited(0));
      expectFilesOfACompleteRun(program, dir, done);
    }
  }
}

// Runs `program` in `dir` in a shell pipeline whose reader, `head`, takes
// the first 100 bytes and goes; the program's standard error and exit
// status are kept in `streams` as err and rc, what head took as head.
Ended runIntoHead(const char* program, const Environment& env,
                  const TempDir& dir, const TempDir& streams) {
  const std::string s = shellQuoted(streams.path());
  return runShell("{ " + shellQuoted(programPath(program)) + " 2>" + s +
                      "/err; echo $? >" + s + "/rc; } | head -c 100 >" + s +
                      "/head",
                  env, dir.path());
}

// A reader that quits in the middle, in a shell pipeline: `head` takes the
// first 100 bytes and goes. The reorganizers still write their whole
// output and end with 0; the cross references end by SIGPIPE (the shell's
// 141).
TEST(Streams, ReaderThatQuitsInTheMiddle) {
  const std::string input = spillingConfig();
  for (const char* program : kAllPrograms) {
    if (std::string_view(program) == "ZIMREEXE") continue;  // one line only
    SCOPED_TRACE(program);
    const Reference& done = reference(program, input);
    TempDir dir, streams;
    dir.write("IN.CFG", input);
    Ended ended = runIntoHead(program, kInOut, dir, streams);
    EXPECT_EQ(ended, exited(0));
    EXPECT_EQ(streams.read("rc"), isReport(program) ? "141\n" : "0\n");
    EXPECT_EQ(streams.read("err"), "");
    expectSameBytes(streams.read("head"), done.out.substr(0, 100), "head");
    expectFilesOfACompleteRun(program, dir, done);
  }
}

// A reader that quits while a report comes out of a sort that has
// spilled: the report ends by SIGPIPE, and its work file goes with it, as
// it goes on an interrupt.
TEST(Streams, ReaderThatQuitsLeavesNoWorkFile) {
  const std::string input = spillingConfig();
  for (const char* program : {"ZIMXREXE", "ZIMPPATH"}) {
    SCOPED_TRACE(program);
    TempDir dir, streams;
    dir.write("IN.CFG", input);
    Ended ended = runIntoHead(program, kSpillingRun, dir, streams);
    EXPECT_EQ(ended, exited(0));
    EXPECT_EQ(streams.read("rc"), "141\n");
    EXPECT_EQ(streams.read("err"), "");
    expectSameBytes(streams.read("head"), reference(program, input).out.substr(0, 100),
                    "head");
    EXPECT_EQ(dir.list(), Names{"IN.CFG"});
  }
}

// Standard output a non-blocking pipe that a slow reader drains: a write
// that would block waits for room and goes on with the rest of its line,
// so the reader gets every byte of a run with nothing in the way.
TEST(Streams, NonBlockingStandardOutput) {
  const std::string input = spillingConfig();
  for (const char* program : kAllPrograms) {
    SCOPED_TRACE(program);
    const Reference& done = reference(program, input);
    TempDir dir, streams;
    dir.write("IN.CFG", input);
    Pipe pipe;
    ASSERT_EQ(::fcntl(pipe.write->get(), F_SETFL, O_NONBLOCK), 0);
    Fd in("/dev/null", O_RDONLY);
    Fd err(streams.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = startProcess({programPath(program)}, kInOut, dir.path(),
                             {in.get(), pipe.write->get(), err.get()});
    pipe.write->reset();
    const std::string shown = readToEnd(pipe.read->get(), 4096, 1000);
    EXPECT_EQ(waitFor(pid), exited(0));
    expectSameBytes(shown, done.out, "standard output");
    EXPECT_EQ(streams.read("err"), "");
    expectFilesOfACompleteRun(program, dir, done);
  }
}

// ZIMCHECK's findings into a full non-blocking pipe that a slow reader
// drains: they too are waited for, and the reader gets every byte.
TEST(Streams, NonBlockingStandardOutputOfTheCheck) {
  std::vector<std::string> lines{"INIPRO: MAIN", "ENTPRN: MAIN"};
  for (int i = 0; i < 3000; ++i) lines.push_back("ENTDPR: N" + std::to_string(i));
  TempDir dir, streams;
  dir.write("IN.CFG", config(lines));
  const std::vector<std::string> argv{programPath("ZIMCHECK"), "IN.CFG"};
  Fd in("/dev/null", O_RDONLY);
  Fd plainOut(streams.file("plain"), O_WRONLY | O_CREAT | O_TRUNC);
  Fd plainErr(streams.file("plain-err"), O_WRONLY | O_CREAT | O_TRUNC);
  EXPECT_EQ(waitFor(startProcess(argv, {}, dir.path(),
                                 {in.get(), plainOut.get(), plainErr.get()})),
            exited(1));
  ASSERT_GT(streams.read("plain").size(), 4u * 65536);
  Pipe pipe;
  ASSERT_EQ(::fcntl(pipe.write->get(), F_SETFL, O_NONBLOCK), 0);
  Fd err(streams.file("err"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = startProcess(argv, {}, dir.path(),
                           {in.get(), pipe.write->get(), err.get()});
  pipe.write->reset();
  const std::string shown = readToEnd(pipe.read->get(), 4096, 1000);
  EXPECT_EQ(waitFor(pid), exited(1));
  expectSameBytes(shown, streams.read("plain"), "standard output");
  EXPECT_EQ(streams.read("err"), streams.read("plain-err"));
}

// A file-size limit of 20 blocks of 512 bytes, set by the shell's ulimit.
// SIGXFSZ is ignored, so the write that meets the limit fails and the run
// reports it: status 24 for the PRO store, 34 for a configuration output
// or a report, the sort's own message for its work file. What was written
// up to the limit stays, as after a full disk.
TEST(Streams, FileSizeLimit) {
  constexpr std::size_t kLimit = 20 * 512;
  const std::string many = spillingConfig();
  const std::string few = fewProsManyRecords(2000);
  struct Case {
    const char* program;
    const std::string& input;
    bool spill;
    const char* message;
    Names left;  // besides IN.CFG
    bool outputCut;  // OUT.CFG (or the report) is the first kLimit bytes
  };
  const Case cases[] = {
      {"ZIMAREOR", many, false, "BQ: File status 24 on ZIMPREOR.$T1",
       {"ZIMPREOR.$T1"}, false},
      {"ZIMPREOR", many, false, "BQ: File status 24 on ZIMPREOR.$T1",
       {"ZIMPREOR.$T1"}, false},
      {"ZIMAREOR", few, false, "BQ: File status 34 on OUT.CFG", {"OUT.CFG"},
       true},
      {"ZIMPREOR", few, false, "BQ: File status 34 on OUT.CFG", {"OUT.CFG"},
       true},
      {"ZIMAREOR", few, true, "BQ: Error writing SORT/MERGE file",
       {"ZIMPREOR.$T1"}, false},
      {"ZIMPREOR", few, true, "BQ: Error writing SORT/MERGE file",
       {"ZIMPREOR.$T1"}, false},
      {"ZIMREEXE", few, false, "BQ: File status 34 on OUT.CFG", {"OUT.CFG"},
       true},
      {"ZIMREEXE", many, true, "BQ: Error writing SORT/MERGE file",
       {"OUT.CFG"}, false},
      {"ZIMXREXE", many, false, "BQ: File status 34 on <STANDARD-OUTPUT>", {},
       true},
      {"ZIMXREXE", many, true, "BQ: Error writing SORT/MERGE file", {}, false},
      {"ZIMPPATH", many, false, "BQ: File status 34 on <STANDARD-OUTPUT>", {},
       true},
      {"ZIMPPATH", many, true, "BQ: Error writing SORT/MERGE file", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.message);
    const Reference& done = reference(c.program, c.input);
    const std::string& product = isReport(c.program) ? done.out : done.ddout;
    ASSERT_GT(product.size(), kLimit);
    TempDir dir, streams;
    dir.write("IN.CFG", c.input);
    Environment env = kInOut;
    if (c.spill) env.emplace_back("ZIMSORT_MEMORY", kSpillingMemory);
    const std::string s = shellQuoted(streams.path());
    Ended ended = runShell("ulimit -f 20 && exec " +
                               shellQuoted(programPath(c.program)) + " >" + s +
                               "/out 2>" + s + "/err",
                           env, dir.path());
    ProcessResult r{ended.exitCode, streams.read("out"), streams.read("err")};
    EXPECT_EQ(ended.signal, 0);
    expectFatal(r, c.program, c.message);
    Names left = c.left;
    left.push_back("IN.CFG");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(dir.list(), left);
    EXPECT_EQ(dir.read("IN.CFG"), c.input);
    const std::string output =
        isReport(c.program) ? r.out : dir.read("OUT.CFG");
    if (c.outputCut) {
      expectSameBytes(output, product.substr(0, kLimit), "output");
    } else if (std::string_view(c.program) == "ZIMREEXE") {
      EXPECT_EQ(output, "\x1A");  // created first, closed at the end
    } else if (isReport(c.program)) {
      EXPECT_EQ(output, "");
    }
    if (isReport(c.program)) continue;
    if (c.outputCut && isProReorganizer(c.program)) {
      // The output is written after the sort phase: the console is the
      // complete run's up to its totals.
      const std::size_t totals =
          done.out.find("\x1b[1A  CONFIGURATION REORGANIZED");
      ASSERT_NE(totals, std::string::npos);
      expectSameBytes(r.out, done.out.substr(0, totals), "console");
    } else if (std::string_view(c.program) == "ZIMREEXE") {
      EXPECT_EQ(r.out, "");  // its one line comes at the end
    } else {
      // Failed within a pass: the console is the complete run's as far as
      // it goes, and no farther than the sort phase.
      EXPECT_EQ(r.out, done.out.substr(0, r.out.size()));
      EXPECT_EQ(r.out.find("STARTING SORT PHASE"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zim::testing
