#include "common/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zim {

namespace {

int flagsFor(OpenIntent intent) {
  switch (intent) {
    case OpenIntent::kRead:
      return O_RDONLY;
    case OpenIntent::kWriteTruncate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenIntent::kReadWriteCreateExclusive:
      return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    case OpenIntent::kReadWrite:
      return O_RDWR | O_NOFOLLOW;
  }
  return O_RDONLY;
}

void fill(const struct stat& st, FileInfo* info) {
  info->isDirectory = S_ISDIR(st.st_mode);
  info->isCharDevice = S_ISCHR(st.st_mode);
  info->isRegular = S_ISREG(st.st_mode);
  info->device = static_cast<std::uint64_t>(st.st_dev);
  info->inode = static_cast<std::uint64_t>(st.st_ino);
  info->size = static_cast<std::int64_t>(st.st_size);
  info->modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  info->changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 +
                  static_cast<std::int64_t>(st.st_ctim.tv_nsec);
}

// The file an interrupt removes. The process has one, whatever runs it, so
// it lives here, in a buffer the handler reads without taking memory.
constexpr std::size_t kInterruptPathSize = 4096;
char interruptPath[kInterruptPathSize];
volatile std::sig_atomic_t interruptPathSet = 0;

extern "C" void onInterrupt(int signal) {
  if (interruptPathSet != 0) ::unlink(interruptPath);
  // The handler was installed for one delivery and without deferring: the
  // signal raised again takes its default action at once.
  ::raise(signal);
}

}  // namespace

int PosixPlatform::open(const std::string& path, OpenIntent intent) {
  for (;;) {
    int fd = ::open(path.c_str(), flagsFor(intent) | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) return -errno;
  }
}

long PosixPlatform::read(int fd, char* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -errno;
  }
}

long PosixPlatform::write(int fd, const char* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::write(fd, buffer, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -errno;
  }
}

long PosixPlatform::pread(int fd, char* buffer, std::size_t count,
                          std::int64_t offset) {
  for (;;) {
    ssize_t n = ::pread(fd, buffer, count, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -errno;
  }
}

long PosixPlatform::pwrite(int fd, const char* buffer, std::size_t count,
                           std::int64_t offset) {
  for (;;) {
    ssize_t n = ::pwrite(fd, buffer, count, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return -errno;
  }
}

int PosixPlatform::close(int fd) {
  // A close interrupted by a signal has still released the descriptor.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return -errno;
}

int PosixPlatform::unlink(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : -errno;
}

int PosixPlatform::stat(const std::string& path, FileInfo* info) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -errno;
  fill(st, info);
  return 0;
}

int PosixPlatform::fstat(int fd, FileInfo* info) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -errno;
  fill(st, info);
  return 0;
}

int PosixPlatform::waitWritable(int fd) {
  for (;;) {
    pollfd watched{fd, POLLOUT, 0};
    if (::poll(&watched, 1, -1) >= 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

std::optional<std::string> PosixPlatform::getenv(std::string_view name) {
  const char* value = ::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::uint64_t PosixPlatform::physicalMemory() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) *
         static_cast<std::uint64_t>(pageSize);
}

void PosixPlatform::ignoreSignal(Signal signal, bool ignored) {
  int number = signal == Signal::kFileSizeLimit ? SIGXFSZ : SIGPIPE;
  struct sigaction action {};
  action.sa_handler = ignored ? SIG_IGN : SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, nullptr);
}

void PosixPlatform::catchInterrupts() {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    if (::sigaction(number, nullptr, &before) != 0) continue;
    if (before.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(number, &action, nullptr);
  }
}

void PosixPlatform::removeOnInterrupt(std::string_view path) {
  interruptPathSet = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.empty() || path.size() >= kInterruptPathSize) return;
  std::memcpy(interruptPath, path.data(), path.size());
  interruptPath[path.size()] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  interruptPathSet = 1;
}

void PosixPlatform::exit(int code) { ::_exit(code); }

}  // namespace zim
