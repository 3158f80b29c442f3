// SPDX-License-Identifier: MIT
// Processes for the tests of what surrounds a run: a program started with
// standard streams of the test's choosing (a closed descriptor, either end
// of a pipe, a device, a file), a shell command line for what only a shell
// sets up (a file-size limit, a pipeline), and how a process ended: its
// exit code or the signal that ended it.

#ifndef TESTS_SUPPORT_PROCESSES_H_
#define TESTS_SUPPORT_PROCESSES_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace zim::testing {

// How a process ended: by exit (exitCode), or by a signal (signal).
struct Ended {
  int exitCode = -1;
  int signal = 0;
  friend bool operator==(const Ended& a, const Ended& b) {
    return a.exitCode == b.exitCode && a.signal == b.signal;
  }
};

inline Ended exited(int code) { return {code, 0}; }
inline Ended killedBy(int signal) { return {-1, signal}; }

inline std::ostream& operator<<(std::ostream& out, const Ended& e) {
  if (e.signal != 0) return out << "killed by signal " << e.signal;
  return out << "exit code " << e.exitCode;
}

// The descriptors a child gets as 0, 1 and 2; kClosed leaves one closed.
inline constexpr int kClosed = -1;
struct Streams {
  int in = kClosed;
  int out = kClosed;
  int err = kClosed;
};

// Starts `argv` in `cwd` with only `env` (and the sanitizer options of the
// test's own environment) and `streams`; every other descriptor is closed
// in the child. The child starts with the default action of every signal
// and none blocked, but the `ignored` signals ignored, as a parent that
// ignores them (or nohup) would leave them.
inline pid_t startProcess(const std::vector<std::string>& argv,
                          const Environment& env, const std::string& cwd,
                          Streams streams,
                          const std::vector<int>& ignored = {}) {
  ChildEnvironment childEnv(env);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid != 0) return pid;
  // Move the chosen descriptors out of the way first, so that one given
  // as another's number is not lost.
  int chosen[3] = {streams.in, streams.out, streams.err};
  for (int& fd : chosen) {
    if (fd != kClosed) fd = ::fcntl(fd, F_DUPFD, 100);
  }
  for (int target = 0; target < 3; ++target) {
    if (chosen[target] == kClosed) {
      ::close(target);
    } else {
      ::dup2(chosen[target], target);
    }
  }
  ::close_range(3, ~0u, 0);
  for (int s = 1; s < NSIG; ++s) ::signal(s, SIG_DFL);
  for (int s : ignored) ::signal(s, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::chdir(cwd.c_str()) != 0) ::_exit(127);
  ::execve(args[0], args.data(), childEnv.envp());
  ::_exit(127);
}

inline Ended waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {};
  }
  if (WIFSIGNALED(status)) return killedBy(WTERMSIG(status));
  return exited(WEXITSTATUS(status));
}

// Runs `script` by /bin/sh in `cwd` with `env`, standard input, output and
// error on /dev/null: the script redirects what it wants to keep.
inline Ended runShell(const std::string& script, const Environment& env,
                      const std::string& cwd) {
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = startProcess({"/bin/sh", "-c", script}, env, cwd,
                           {null, null, null});
  ::close(null);
  return waitFor(pid);
}

// A word for a shell command line: `text` in single quotes.
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Reads `fd` to its end, `chunk` bytes at a time with a pause of
// `pauseMicros` after each read: a reader slower than the writer.
inline std::string readToEnd(int fd, std::size_t chunk = 65536,
                             unsigned pauseMicros = 0) {
  std::string data;
  std::vector<char> buffer(chunk);
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buffer.data(), static_cast<std::size_t>(n));
    if (pauseMicros > 0) ::usleep(pauseMicros);
  }
  return data;
}

}  // namespace zim::testing

#endif  // TESTS_SUPPORT_PROCESSES_H_
