// SPDX-License-Identifier: MIT
// A real full disk. Each run has one or two of its directories on a small
// file system of their own: a tmpfs mounted in a mount namespace that only
// the run's own process tree sees, so that it goes away with the run
// whatever becomes of the test. Such a disk takes part of a write and
// refuses the rest, or refuses to create a file once it holds as many as
// it can. Where one file alone meets the full disk, the run ends exactly
// as under a file-size limit at the same byte: the same fatal report,
// console, outputs and files left, byte for byte. The other points are
// spelled out: a create refused, a disk that the PRO store gives back to
// DDOUT, an output that fits to the byte, a work file left behind on a
// disk that holds no more files, and a full disk met while the run is
// already ending by another fatal report. The input never changes.
// A machine on which the test cannot mount a file system (not root, no
// mount namespaces) skips these tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/processes.h"

namespace zim::testing {
namespace {

namespace fs = std::filesystem;

// A run works in run/, writes DDOUT to out/ (or to run/) and its standard
// output to report/STDOUT when it is to go to a file, else to a pipe.
const char* const kPlaces[] = {"run", "out", "report"};
constexpr char kFiller[] = "FILLER";

const long kPage = ::sysconf(_SC_PAGESIZE);

struct Disk {
  const char* place = "run";
  long pages = 0;     // its room
  long inodes = 0;    // the files it holds, its root included; 0 for any
  bool full = false;  // filled to the last byte before the run
  const char* leftBehind = nullptr;  // a file an earlier run left on it
};

struct DiskRun {
  std::string program = {};
  std::string input = {};
  const char* memory = nullptr;  // ZIMSORT_MEMORY
  const char* ddout = "out";     // DDOUT's place
  std::vector<Disk> disks = {};
  bool reportToFile = false;  // standard output to report/STDOUT
  long fileSizeLimit = 0;     // RLIMIT_FSIZE in bytes, 0 for none
};

struct Outcome {
  Ended ended;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // "place/NAME" to its bytes
  std::string input = {};
};

void expectSameOutcome(const Outcome& actual, const Outcome& expected) {
  EXPECT_EQ(actual.ended, expected.ended);
  expectSameBytes(actual.out, expected.out, "standard output");
  expectSameBytes(actual.err, expected.err, "standard error");
  std::vector<std::string> names[2];
  for (const auto& [name, bytes] : actual.files) names[0].push_back(name);
  for (const auto& [name, bytes] : expected.files) names[1].push_back(name);
  EXPECT_EQ(names[0], names[1]) << "files left";
  for (const auto& [name, bytes] : expected.files) {
    auto it = actual.files.find(name);
    if (it != actual.files.end()) expectSameBytes(it->second, bytes, name);
  }
  EXPECT_EQ(actual.input, expected.input) << "the input changed";
}

// Every file of `from` but the filler, copied into `to`.
void copyFiles(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (name != kFiller) {
      writeBytes(to + "/" + name, readBytes(entry.path().string()));
    }
  }
}

[[noreturn]] void endChild(const std::string& path, const std::string& note) {
  writeBytes(path, note);
  std::fflush(nullptr);
  ::_exit(0);
}

// The run of the program in the process forked from the test: it takes a
// mount namespace of its own and mounts the disks in it (none are left
// when it ends), runs the program, collects its standard output from the
// pipe, and copies what the disks hold to left/ before they go. It tells
// how the program ended, or why the machine cannot run it, in ENDED.
[[noreturn]] void runInNamespace(const DiskRun& s, const std::string& dir,
                                 ChildEnvironment& env,
                                 const std::vector<std::string>& argv) {
  const std::string ended = dir + "/ENDED";
  if (!s.disks.empty()) {
    if (::unshare(CLONE_NEWNS) != 0) {
      endChild(
          ended,
          std::string(
              "skip: no mount namespace of its own (root can make one): ") +
              std::strerror(errno));
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      endChild(ended, std::string("skip: mounts not private: ") +
                          std::strerror(errno));
    }
  }
  for (const Disk& disk : s.disks) {
    std::string options = "size=" + std::to_string(disk.pages * kPage);
    if (disk.inodes > 0) options += ",nr_inodes=" + std::to_string(disk.inodes);
    const std::string at = dir + "/" + disk.place;
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
      endChild(ended, std::string("skip: no tmpfs can be mounted: ") +
                          std::strerror(errno));
    }
    if (disk.leftBehind != nullptr) {
      writeBytes(at + "/" + disk.leftBehind, "left by an earlier run");
    }
    if (disk.full) {
      writeBytes(
          at + "/" + kFiller,
          std::string(static_cast<std::size_t>(disk.pages * kPage), 'F'));
    }
  }
  int pipe[2];
  if (::pipe(pipe) != 0) std::abort();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = s.reportToFile ? ::open((dir + "/report/STDOUT").c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644)
                             : pipe[1];
    int err =
        ::open((dir + "/ERR").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close_range(3, ~0u, 0);
    if (s.fileSizeLimit > 0) {
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(s.fileSizeLimit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    if (::chdir((dir + "/run").c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execve(args[0], args.data(), env.envp());
    ::_exit(127);
  }
  ::close(pipe[1]);
  writeBytes(dir + "/PIPE", readToEnd(pipe[0]));
  const Ended how = waitFor(pid);
  for (const Disk& disk : s.disks) {
    copyFiles(dir + "/" + disk.place, dir + "/left/" + disk.place);
  }
  endChild(ended, how.signal != 0 ? "signal " + std::to_string(how.signal)
                                  : "exit " + std::to_string(how.exitCode));
}

// Runs the setup in a fresh directory. False, with the reason in `skip`,
// when the machine cannot make its disks.
bool run(const DiskRun& s, Outcome* outcome, std::string* skip = nullptr) {
  TempDir dir;
  for (const char* place : kPlaces) fs::create_directory(dir.file(place));
  dir.write("IN.CFG", s.input);
  Environment bound{{"DDIN", dir.file("IN.CFG")},
                    {"DDOUT", dir.file(std::string(s.ddout) + "/OUT.CFG")}};
  if (s.memory != nullptr) bound.emplace_back("ZIMSORT_MEMORY", s.memory);
  ChildEnvironment env(bound);
  const std::vector<std::string> argv{programPath(s.program)};
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) runInNamespace(s, dir.path(), env, argv);
  EXPECT_EQ(waitFor(pid), exited(0));
  // The disks went with the namespace: none is seen from here.
  EXPECT_EQ(readBytes("/proc/self/mountinfo").find(dir.path()),
            std::string::npos);

  const std::string ended = dir.read("ENDED");
  if (ended.rfind("skip: ", 0) == 0) {
    if (skip != nullptr) *skip = ended.substr(6);
    return false;
  }
  int value = 0;
  if (std::sscanf(ended.c_str(), "exit %d", &value) == 1) {
    outcome->ended = exited(value);
  } else if (std::sscanf(ended.c_str(), "signal %d", &value) == 1) {
    outcome->ended = killedBy(value);
  } else {
    ADD_FAILURE() << "the run ended as " << ended;
  }
  outcome->err = dir.read("ERR");
  outcome->input = dir.read("IN.CFG");
  EXPECT_TRUE(outcome->input == s.input) << "the input changed";
  for (const char* place : kPlaces) {
    bool onDisk = false;
    for (const Disk& disk : s.disks) onDisk |= std::string(disk.place) == place;
    const std::string from =
        onDisk ? dir.file(std::string("left/") + place) : dir.file(place);
    if (!fs::exists(from)) continue;
    for (const auto& entry : fs::directory_iterator(from)) {
      std::string name = entry.path().filename().string();
      std::string bytes = readBytes(entry.path().string());
      if (std::string(place) == "report" && name == "STDOUT") {
        outcome->out = bytes;
      } else {
        outcome->files[std::string(place) + "/" + name] = bytes;
      }
    }
  }
  if (!s.reportToFile) outcome->out = dir.read("PIPE");
  return true;
}

// The run of `setup` into `outcome`, or the test skipped where the machine
// cannot make the disks. The cases are sized in pages of 4 KiB.
#define RUN_OR_SKIP(setup, outcome)                             \
  do {                                                          \
    if (kPage != 4096)                                          \
      GTEST_SKIP() << "the cases are sized for pages of 4 KiB"; \
    std::string skip;                                           \
    if (!run(setup, outcome, &skip)) GTEST_SKIP() << skip;      \
  } while (0)

const std::string& many() {
  static const std::string input = spillingConfig();
  return input;
}
const std::string& few() {
  static const std::string input = fewProsManyRecords(2000);
  return input;
}

// Where the disk is full, the run ends as it ends when a file-size limit
// of the disk's room stops the one file that meets it, at the same byte.
TEST(FullDisk, EndsAsUnderAFileSizeLimitAtTheSameByte) {
  struct Case {
    const char* what;
    const char* program;
    const std::string& input;
    const char* memory;
    Disk disk;
    const char* message;
  };
  const Case cases[] = {
      {"the PRO store within its load", "ZIMAREOR", many(), nullptr,
       {"run", 2}, "BQ: File status 24 on ZIMPREOR.$T1"},
      {"the PRO store at its first page", "ZIMPREOR", many(), nullptr,
       {"run", 1}, "BQ: File status 24 on ZIMPREOR.$T1"},
      {"DDOUT after the sort", "ZIMAREOR", few(), nullptr, {"out", 3},
       "BQ: File status 34 on OUT.CFG"},
      {"ZIMREEXE's DDOUT", "ZIMREEXE", few(), nullptr, {"out", 5},
       "BQ: File status 34 on OUT.CFG"},
      {"ZIMREEXE's sort work file", "ZIMREEXE", many(), "96K", {"run", 2},
       "BQ: Error writing SORT/MERGE file"},
      {"ZIMXREXE's sort work file", "ZIMXREXE", many(), "96K", {"run", 8},
       "BQ: Error writing SORT/MERGE file"},
      {"ZIMPPATH's sort work file", "ZIMPPATH", many(), "96K", {"run", 1},
       "BQ: Error writing SORT/MERGE file"},
      {"ZIMXREXE's report", "ZIMXREXE", many(), nullptr, {"report", 1},
       "BQ: File status 34 on <STANDARD-OUTPUT>"},
      {"ZIMPPATH's report", "ZIMPPATH", many(), nullptr, {"report", 2},
       "BQ: File status 34 on <STANDARD-OUTPUT>"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.what);
    DiskRun onDisk{.program = c.program, .input = c.input, .memory = c.memory};
    onDisk.disks = {c.disk};
    onDisk.reportToFile = std::string(c.disk.place) == "report";
    DiskRun limited = onDisk;
    limited.disks.clear();
    limited.fileSizeLimit = c.disk.pages * kPage;
    Outcome full, expected;
    RUN_OR_SKIP(onDisk, &full);
    ASSERT_TRUE(run(limited, &expected));
    expectFatal({full.ended.exitCode, full.out, full.err}, c.program,
                c.message);
    expectSameOutcome(full, expected);
  }
}

// The bytes a complete run writes as its product.
Outcome complete(const std::string& program, const std::string& input) {
  Outcome done;
  EXPECT_TRUE(run(DiskRun{.program = program, .input = input}, &done));
  EXPECT_EQ(done.ended, exited(0)) << visible(done.err);
  return done;
}

// `base` with records added at its end, so that ZIMREEXE's output is one
// byte more than a whole number of pages (`extra` 1) or fills them (0).
std::string sizedFor(const std::string& base, long extra) {
  const long size =
      static_cast<long>(complete("ZIMREEXE", base).files["out/OUT.CFG"].size());
  // Each record "COMMNT: " and n letters adds n + 10 bytes: LF, CR.
  long add = ((extra - size) % kPage + kPage) % kPage;
  if (add < 11) add += kPage;
  std::string sized = base;
  while (add > 0) {
    long take = add > 1010 ? 1010 : add;
    if (add - take > 0 && add - take < 11) take = add - 11;
    sized +=
        "COMMNT: " + std::string(static_cast<std::size_t>(take - 10), 'x') +
        "\r\n";
    add -= take;
  }
  return sized;
}

// An output whose last byte the disk has room for completes as without the
// disk; one byte more, the Ctrl-Z that ends it, and the run ends with the
// fatal report, DDOUT holding every line.
TEST(FullDisk, AnOutputThatFitsToTheByte) {
  for (long extra : {0L, 1L}) {
    SCOPED_TRACE(extra == 0 ? "fits" : "the Ctrl-Z has no room");
    const std::string input = sizedFor(few(), extra);
    Outcome done = complete("ZIMREEXE", input);
    const std::string& product = done.files["out/OUT.CFG"];
    ASSERT_EQ(static_cast<long>(product.size()) % kPage, extra);
    DiskRun onDisk{.program = "ZIMREEXE", .input = input};
    onDisk.disks = {{"out", static_cast<long>(product.size()) / kPage}};
    Outcome full;
    RUN_OR_SKIP(onDisk, &full);
    if (extra == 0) {
      expectSameOutcome(full, done);
      continue;
    }
    expectFatal({full.ended.exitCode, full.out, full.err}, "ZIMREEXE",
                "BQ: File status 34 on OUT.CFG");
    Outcome expected = done;
    expected.ended = exited(99);
    expected.out = "";
    expected.err = full.err;
    expected.files["out/OUT.CFG"] = product.substr(0, product.size() - 1);
    expectSameOutcome(full, expected);
  }
}

// A run after one that ended early, on a disk that holds no more files
// than the run needs, one of them the work file left behind: the work file
// is made afresh in its place, and the run completes as on a free disk.
TEST(FullDisk, AWorkFileLeftBehindMakesRoomForItsSuccessor) {
  struct Case {
    const char* program;
    const std::string& input;
    const char* memory;
    const char* leftBehind;
    long inodes;  // the disk's root and the run's work files
  };
  const Case cases[] = {
      {"ZIMAREOR", few(), nullptr, "ZIMPREOR.$T1", 2},
      {"ZIMPREOR", few(), "96K", "ZIMPREOR.$S1", 3},
      {"ZIMXREXE", many(), "96K", "ZIMREORG.TMP", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " after " + c.leftBehind);
    DiskRun free{.program = c.program, .input = c.input, .memory = c.memory};
    Outcome done;
    ASSERT_TRUE(run(free, &done));
    EXPECT_EQ(done.ended, exited(0)) << visible(done.err);
    DiskRun onDisk = free;
    Disk disk{"run", 1024, c.inodes};
    disk.leftBehind = c.leftBehind;
    onDisk.disks = {disk};
    Outcome full;
    RUN_OR_SKIP(onDisk, &full);
    expectSameOutcome(full, done);
  }
}

// The points that no file-size limit makes: a disk that can hold no more
// files, the PRO store's room given back to DDOUT on one disk, and a disk
// already full when the run ends by another file's fatal report.
TEST(FullDisk, PointsOfTheDiskAlone) {
  // A PRO reorganizer's console up to a line: the complete run's.
  auto consoleUpTo = [](const char* program, const char* line) {
    const std::string console = complete(program, few()).out;
    return console.substr(0, console.find(std::string("\x1b[1A  ") + line));
  };
  const std::string ddoutOfFew =
      complete("ZIMAREOR", few()).files["out/OUT.CFG"];
  struct Case {
    const char* what;
    const char* program;
    const std::string& input;
    const char* memory;
    const char* ddout;
    std::vector<Disk> disks;
    const char* message;
    std::string out;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"the PRO store cannot be created", "ZIMAREOR", many(), nullptr, "out",
       {{"run", 16, 1}}, "BQ: File status 24 on ZIMPREOR.$T1", "", {}},
      {"DDOUT cannot be created", "ZIMPREOR", few(), nullptr, "out",
       {{"out", 16, 1}}, "BQ: File status 34 on OUT.CFG",
       consoleUpTo("ZIMPREOR", "FINISHING SORT PHASE"), {}},
      {"ZIMREEXE's DDOUT cannot be created", "ZIMREEXE", many(), nullptr,
       "out", {{"out", 16, 1}}, "BQ: File status 34 on OUT.CFG", "", {}},
      {"the sort work file cannot be created", "ZIMXREXE", many(), "96K",
       "out", {{"run", 16, 1}}, "Error status 34 creating SORT/MERGE file",
       "", {}},
      {"the store's room given back to DDOUT", "ZIMAREOR", few(), nullptr,
       "run", {{"run", 10}}, "BQ: File status 34 on OUT.CFG",
       consoleUpTo("ZIMAREOR", "CONFIGURATION REORGANIZED"),
       {{"run/OUT.CFG",
         ddoutOfFew.substr(0, static_cast<std::size_t>(10 * kPage))}}},
      {"DDOUT's disk full when the sort's work file meets its own",
       "ZIMREEXE", many(), "96K", "out", {{"out", 1, 0, true}, {"run", 1}},
       "BQ: Error writing SORT/MERGE file", "", {{"out/OUT.CFG", ""}}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.what);
    DiskRun onDisk{.program = c.program,
                   .input = c.input,
                   .memory = c.memory,
                   .ddout = c.ddout,
                   .disks = c.disks};
    Outcome full;
    RUN_OR_SKIP(onDisk, &full);
    expectFatal({full.ended.exitCode, full.out, full.err}, c.program,
                c.message);
    Outcome expected{exited(99), c.out, full.err, c.files, c.input};
    expectSameOutcome(full, expected);
  }
}

}  // namespace
}  // namespace zim::testing
