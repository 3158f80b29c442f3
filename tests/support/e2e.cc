// SPDX-License-Identifier: MIT

#include "tests/support/e2e.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef ZIM_BIN_DIR
#error "ZIM_BIN_DIR must name the folder of the built programs"
#endif

namespace zim::testing {

namespace fs = std::filesystem;

// Forks a child for each run and gathers what it leaves behind. Both runProgram overloads and
// runForked hand runChild a closure to execute after the fork; runChild feeds standard input and
// drains standard output and standard error in one poll loop, then reaps the child. The argument
// pointers and the environment block are built in the parent and only read in the child, so the
// ChildEnvironment has to outlive the call. Setup that fails in the child ends it with 127, the
// same code as a failed execve.
ChildEnvironment::ChildEnvironment(const Environment& env) {
  for (const auto& [name, value] : env) strings_.push_back(name + "=" + value);
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(keep)) {
      strings_.push_back(std::string(keep) + "=" + value);
    }
  }
  // Pointers are taken only once strings_ is complete: a further push_back could reallocate the
  // vector and move the strings, leaving earlier pointers dangling.
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

std::string programPath(std::string_view name) {
  return std::string(ZIM_BIN_DIR) + "/" + std::string(name);
}

namespace {

// Forks a child that runs `child` with its standard input from a pipe fed
// with `stdinBytes` and its standard output and standard error into pipes,
// and collects both and the exit code.
ProcessResult runChild(const std::function<void()>& child,
                       std::string_view stdinBytes, long killAfterMicros = -1) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
    std::abort();
  }
  // Empties the stdio buffers first; otherwise the child would inherit pending output, and a body
  // that ends through exit would write it again, into the captured pipe.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::dup2(inPipe[0], 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    // The child starts with its three standard streams only, whatever
    // the test runner left open, so that a limit of descriptors counts
    // the program's own files.
    ::close_range(3, ~0u, 0);
    child();
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  std::size_t written = 0;
  int inFd = inPipe[1];
  // With no input the write end closes at once, so the child reads end of file. Otherwise it is
  // made non-blocking, so that a large write cannot stall the parent while the child waits for its
  // own full output pipe to be drained.
  if (stdinBytes.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    ::fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int outFd = outPipe[0], errFd = errPipe[0];
  char buffer[65536];
  const auto start = std::chrono::steady_clock::now();
  // A negative limit counts as already killed, so no deadline is computed and poll waits without a
  // timeout.
  bool killed = killAfterMicros < 0;
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    int timeout = -1;
    if (!killed) {
      auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
      if (elapsed >= killAfterMicros) {
        ::kill(pid, SIGKILL);
        killed = true;
      } else {
        // Rounds up to whole milliseconds: 1 microsecond left gives (1 + 999) / 1000 = 1, and 1500
        // give 2. Rounding down would make the last wait 0 and spin.
        timeout = static_cast<int>((killAfterMicros - elapsed + 999) / 1000);
      }
    }
    pollfd fds[3];
    int count = 0;
    if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(count), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < count; ++i) {
      // Any event counts, not just the requested one: a pipe whose writers are gone may report
      // only POLLHUP, and the read returning 0 is what closes it here.
      if (fds[i].revents == 0) continue;
      int fd = fds[i].fd;
      if (fd == inFd) {
        ssize_t n = ::write(inFd, stdinBytes.data() + written,
                            stdinBytes.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        // SIGPIPE is ignored, so a child that closes its input early shows up as a failed write;
        // the remaining input is dropped and its output is still collected.
        if (n < 0 || written == stdinBytes.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fd);
        (fd == outFd ? outFd : errFd) = -1;
        continue;
      }
      (fd == outFd ? result.out : result.err)
          .append(buffer, static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

ProcessResult runProgram(const std::string& program, const Environment& env,
                         const std::string& cwd, std::string_view stdinBytes,
                         int openFileLimit,
                         const std::vector<std::string>& args) {
  RunLimits limits;
  limits.openFileLimit = openFileLimit;
  return runProgram(program, env, cwd, limits, stdinBytes, args);
}

ProcessResult runProgram(const std::string& program, const Environment& env,
                         const std::string& cwd, const RunLimits& limits,
                         std::string_view stdinBytes,
                         const std::vector<std::string>& args) {
  const int openFileLimit = limits.openFileLimit;
  ChildEnvironment childEnv(env);
  // Built before the fork: the child of a process with other threads
  // (a test that runs two programs at once) must not allocate.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  return runChild(
      [&] {
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        if (openFileLimit > 0) {
          // Soft and hard limit are set alike, so an unprivileged program cannot raise its own
          // limit again.
          rlimit limit{static_cast<rlim_t>(openFileLimit),
                       static_cast<rlim_t>(openFileLimit)};
          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(127);
        }
        if (limits.addressSpace > 0) {
          rlimit limit{static_cast<rlim_t>(limits.addressSpace),
                       static_cast<rlim_t>(limits.addressSpace)};
          if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
        }
        if (limits.oneProcessor) {
          cpu_set_t set;
          CPU_ZERO(&set);
          if (::sched_getaffinity(0, sizeof set, &set) != 0) ::_exit(127);
          // Takes the lowest processor the inherited mask allows, since processor 0 may be outside
          // it: a mask of 2 and 3 pins the child to 2.
          int first = 0;
          while (!CPU_ISSET(first, &set)) ++first;
          CPU_ZERO(&set);
          CPU_SET(first, &set);
          if (::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(127);
        }
        ::execve(program.c_str(), argv.data(), childEnv.envp());
      },
      stdinBytes, limits.killAfterMicros);
}

ProcessResult runForked(const std::function<void()>& body,
                        const std::string& cwd) {
  return runChild(
      [&] {
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        body();
      },
      {});
}

std::string visible(std::string_view bytes) {
  std::string out;
  // The unsigned type keeps bytes from 0x80 up positive for the range checks. A backslash is
  // escaped too, as \x5C, so literal text cannot pass for an escape; a newline shows as \n and
  // still breaks the line.
  for (unsigned char c : bytes) {
    if (c == '\n') {
      out += "\\n\n";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace zim::testing
