// SPDX-License-Identifier: MIT

#include "common/platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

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
  if (!ignored && number == SIGPIPE) {
    // A reader that has gone ends the run as an interrupt does: without
    // the sort's work file, then by SIGPIPE itself.
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
  }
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

std::uint64_t PosixPlatform::resourceLimit(ResourceLimit limit) {
  struct rlimit value {};
  int resource = limit == ResourceLimit::kAddressSpace ? RLIMIT_AS : RLIMIT_DATA;
  if (::getrlimit(resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY) {
    return kNoLimit;
  }
  return static_cast<std::uint64_t>(value.rlim_cur);
}

std::optional<std::string> PosixPlatform::readSmallFile(
    const std::string& path) {
  // The POSIX calls themselves, never an override's: a test that fails a
  // chosen open or read of the run's files does not meet these.
  int fd = PosixPlatform::open(path, OpenIntent::kRead);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  long n;
  while ((n = PosixPlatform::read(fd, buffer, sizeof buffer)) > 0 &&
         content.size() < 65536) {
    content.append(buffer, static_cast<std::size_t>(n));
  }
  PosixPlatform::close(fd);
  if (n < 0) return std::nullopt;
  return content;
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* PosixPlatform::mapMemory(std::size_t size) {
  // A mapping one huge page larger, cut down to its aligned part.
  std::size_t mapped = size + kHugePage;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw);
  std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  std::size_t before = aligned - start;
  if (before > 0) ::munmap(raw, before);
  std::size_t after = mapped - before - size;
  void* address = reinterpret_cast<void*>(aligned);
  if (after > 0) ::munmap(static_cast<char*>(address) + size, after);
  ::madvise(address, size, MADV_HUGEPAGE);
  return address;
}

void* PosixPlatform::remapMemory(void* address, std::size_t oldSize,
                                 std::size_t size) {
  void* moved = ::mremap(address, oldSize, size, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) return nullptr;
  if (size > oldSize) ::madvise(moved, size, MADV_HUGEPAGE);
  return moved;
}

void PosixPlatform::unmapMemory(void* address, std::size_t size) {
  ::munmap(address, size);
}

int PosixPlatform::lockExclusive(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return -errno;
  }
}

bool PosixPlatform::startThread(std::thread* thread, ThreadWork work,
                                void* context) {
  // Under a cap on the address space or on the data, a thread's stack and
  // its own heap would come out of what the sort took its budget from:
  // the run keeps to one thread. A limit on processes does the same when
  // the thread's stack or its start-up state cannot be had.
  if (resourceLimit(ResourceLimit::kAddressSpace) != kNoLimit ||
      resourceLimit(ResourceLimit::kData) != kNoLimit) {
    return false;
  }
  try {
    *thread = std::thread(work, context);
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void PosixPlatform::joinThread(std::thread* thread) {
  if (thread->joinable()) thread->join();
}

unsigned PosixPlatform::processors() {
  // Those of the process's affinity, which a pinned run narrows; else the
  // processors online.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace zim
