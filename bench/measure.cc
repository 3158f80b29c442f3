// SPDX-License-Identifier: MIT
// zim_measure: runs one command and tells how long it took and how much
// memory it held at its peak.
//
//   zim_measure [--timeout SECONDS] [--watch FILE] STDOUT_FILE COMMAND [ARG...]
//
// The command runs with standard input from /dev/null and standard output
// into STDOUT_FILE (created or truncated); its standard error is kept. When
// it has ended, one line goes to standard output:
//
//   WALL_SECONDS PEAK_RSS_KB EXIT_CODE SEEN
//
// WALL_SECONDS is the time from just before the start to the end, taken
// from the monotonic clock; PEAK_RSS_KB is the largest resident set of the
// command, as the kernel reports it for the waited-for child; EXIT_CODE is
// the command's exit code, 128 plus the signal number when a signal ended
// it, 124 when it ran past the timeout and was killed, 127 when it could
// not be started. SEEN is 1 when FILE existed at some moment of the run
// (the helper then looks for it every millisecond), else 0. The helper
// itself exits 0 once it has reported.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t timedOut = 0;
pid_t child = -1;

void onAlarm(int) {
  timedOut = 1;
  if (child > 0) kill(child, SIGKILL);
}

int usage() {
  std::fprintf(stderr,
               "usage: zim_measure [--timeout SECONDS] [--watch FILE] "
               "STDOUT_FILE COMMAND [ARG...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned timeoutSeconds = 0;
  const char* watch = nullptr;
  int arg = 1;
  while (arg + 1 < argc && argv[arg][0] == '-' && argv[arg][1] == '-') {
    if (std::strcmp(argv[arg], "--timeout") == 0) {
      timeoutSeconds =
          static_cast<unsigned>(std::strtoul(argv[arg + 1], nullptr, 10));
    } else if (std::strcmp(argv[arg], "--watch") == 0) {
      watch = argv[arg + 1];
    } else {
      return usage();
    }
    arg += 2;
  }
  if (argc - arg < 2) return usage();
  const char* outPath = argv[arg];
  char** command = argv + arg + 1;

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onAlarm;
  sigaction(SIGALRM, &action, nullptr);

  auto start = std::chrono::steady_clock::now();
  child = fork();
  if (child < 0) {
    std::fprintf(stderr, "zim_measure: fork: %s\n", std::strerror(errno));
    return 127;
  }
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
      std::fprintf(stderr, "zim_measure: cannot open %s: %s\n", outPath,
                   std::strerror(errno));
      _exit(127);
    }
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    close(in);
    close(out);
    execvp(command[0], command);
    std::fprintf(stderr, "zim_measure: cannot run %s: %s\n", command[0],
                 std::strerror(errno));
    _exit(127);
  }
  if (timeoutSeconds > 0) alarm(timeoutSeconds);

  int status = 0;
  bool seen = false;
  struct rusage use;
  std::memset(&use, 0, sizeof use);
  for (;;) {
    pid_t done = wait4(child, &status, watch != nullptr ? WNOHANG : 0, &use);
    if (done == child) break;
    if (done < 0 && errno != EINTR) {
      std::fprintf(stderr, "zim_measure: wait: %s\n", std::strerror(errno));
      return 127;
    }
    if (watch != nullptr) {
      struct stat info;
      if (!seen && stat(watch, &info) == 0) seen = true;
      struct timespec pause = {0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  auto end = std::chrono::steady_clock::now();
  alarm(0);
  double seconds = std::chrono::duration<double>(end - start).count();

  int code = 0;
  if (timedOut) {
    code = 124;
  } else if (WIFEXITED(status)) {
    code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    code = 128 + WTERMSIG(status);
  }
  std::printf("%.6f %ld %d %d\n", seconds, static_cast<long>(use.ru_maxrss),
              code, seen ? 1 : 0);
  return 0;
}
