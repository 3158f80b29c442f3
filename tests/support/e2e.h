// SPDX-License-Identifier: MIT
// End-to-end support: run a built program as a process in a directory of
// its own, with an environment of the test's own, and keep its exit code,
// standard output and standard error byte for byte.

#ifndef TESTS_SUPPORT_E2E_H_
#define TESTS_SUPPORT_E2E_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"

namespace zim::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process died by a signal
  std::string out;
  std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The binding of most runs: IN.CFG in the run's directory as the input and
// OUT.CFG as the output.
inline const Environment kInOut{{"DDIN", "IN.CFG"}, {"DDOUT", "OUT.CFG"}};

// The one temporary directory and the one way of reading and writing
// whole files of the tests (common/testing).
using test::TempDir;
using test::readBytes;
using test::writeBytes;

// The environment of a child process as execve takes it: `env`, plus the
// sanitizer options of the test's own environment. Built before the fork,
// since the child of a process with other threads must not allocate.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const Environment& env);
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;
  char** envp() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// The built program `name` (ZIMAREOR, ...) from the build's bin/ folder.
std::string programPath(std::string_view name);

// Runs `program` with `args` (none by default) in `cwd`, with only `env`
// (plus the sanitizer options of the test's own environment), standard
// input from `stdinBytes`. An `openFileLimit` above 0 is the child's limit
// of open descriptors (RLIMIT_NOFILE), standard streams included, so that
// it runs out of them for real.
ProcessResult runProgram(const std::string& program, const Environment& env,
                         const std::string& cwd,
                         std::string_view stdinBytes = {},
                         int openFileLimit = 0,
                         const std::vector<std::string>& args = {});

// What else a run may meet for real.
struct RunLimits {
  int openFileLimit = 0;             // RLIMIT_NOFILE, as above
  std::uint64_t addressSpace = 0;    // RLIMIT_AS in bytes, as ulimit -v
  long killAfterMicros = -1;         // SIGKILL this long after the start
  bool oneProcessor = false;         // the child pinned to one processor
};
ProcessResult runProgram(const std::string& program, const Environment& env,
                         const std::string& cwd, const RunLimits& limits,
                         std::string_view stdinBytes = {},
                         const std::vector<std::string>& args = {});

// Runs `body` in a child process forked from this one, in `cwd`, with its
// standard output and standard error kept like runProgram's: a program's
// run on a test platform, which ends the child through exit. A body that
// returns ends the child with exit code 127.
ProcessResult runForked(const std::function<void()>& body,
                        const std::string& cwd);

// Bytes made visible for a failure message: control bytes as \xNN.
std::string visible(std::string_view bytes);

}  // namespace zim::testing

#endif  // TESTS_SUPPORT_E2E_H_
