// SPDX-License-Identifier: MIT
// Platform: the one interface through which the batch library reaches the
// operating system. Every file, stream, environment and process call of the
// library goes through it, so tests can replace it and make any single call
// fail with a chosen error number (a full disk, a denied access, a missing
// file, too many open files).
//
// Calls return a non-negative result on success and the negated errno on
// failure; none of them throws.
//
// A run also sets, once at its start, what the process does on the few
// signals that would otherwise end it without a word.

#ifndef COMMON_PLATFORM_H_
#define COMMON_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zim {

// What the library needs to know of an open file or a name.
struct FileInfo {
  bool isDirectory = false;
  bool isCharDevice = false;
  bool isRegular = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  // Last modification and last status change, in nanoseconds since the
  // epoch: a file rewritten in place keeps its inode and size, not these.
  std::int64_t modified = 0;
  std::int64_t changed = 0;
};

// The signals whose action a run sets for itself.
enum class Signal {
  kFileSizeLimit,  // a write beyond the file-size limit (SIGXFSZ)
  kBrokenPipe,     // a write to a pipe whose reader has gone (SIGPIPE)
};

enum class OpenIntent {
  kRead,             // an existing file or device, read only
  kWriteTruncate,    // create or empty, write only (a user-named output)
  kReadWriteCreateExclusive,  // a new work file; fails if the name exists
                              // and never follows a symbolic link
  kReadWrite,        // an existing file, read and write
};

// The resource limits that bound a process's memory.
enum class ResourceLimit { kAddressSpace, kData };
inline constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual int open(const std::string& path, OpenIntent intent) = 0;
  virtual long read(int fd, char* buffer, std::size_t count) = 0;
  virtual long write(int fd, const char* buffer, std::size_t count) = 0;
  virtual long pread(int fd, char* buffer, std::size_t count,
                     std::int64_t offset) = 0;
  virtual long pwrite(int fd, const char* buffer, std::size_t count,
                      std::int64_t offset) = 0;
  virtual int close(int fd) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int stat(const std::string& path, FileInfo* info) = 0;
  virtual int fstat(int fd, FileInfo* info) = 0;
  // Waits until `fd` can take a write: a non-blocking stream that gave
  // EAGAIN.
  virtual int waitWritable(int fd) = 0;
  virtual std::optional<std::string> getenv(std::string_view name) = 0;
  // Physical memory of the machine in bytes, 0 when unknown.
  virtual std::uint64_t physicalMemory() = 0;

  // An ignored signal no longer ends the process: the call it would have
  // stopped fails with its error number instead (EFBIG, EPIPE). A signal
  // not ignored gets its default action, whatever the process inherited;
  // SIGPIPE first removes the file named by removeOnInterrupt, as an
  // interrupt does.
  virtual void ignoreSignal(Signal signal, bool ignored) = 0;
  // From now on SIGINT, SIGTERM and SIGHUP remove the file named by
  // removeOnInterrupt, if any, and then end the process by the same
  // signal. A signal that the process was started with ignored stays
  // ignored.
  virtual void catchInterrupts() = 0;
  // The file that an interrupt removes, an empty path for none. The name
  // is kept in a buffer of fixed size, so that the removal needs nothing
  // but one system call; a longer name is not kept.
  virtual void removeOnInterrupt(std::string_view path) = 0;

  [[noreturn]] virtual void exit(int code) = 0;

  // Memory: the limits a process runs under, the small files in which the
  // system tells what it holds, and anonymous mappings for large tables.
  // The soft limit of `limit` in bytes; kNoLimit when there is none.
  virtual std::uint64_t resourceLimit(ResourceLimit limit) = 0;
  // The whole content of a small file such as /proc/self/status; nullopt
  // when it cannot be read.
  virtual std::optional<std::string> readSmallFile(const std::string& path) = 0;
  // `size` bytes of zeroed private memory, aligned to 2 MiB and advised
  // for huge pages before its first touch; nullptr when it cannot be had.
  virtual void* mapMemory(std::size_t size) = 0;
  // A mapping of mapMemory grown or shrunk to `size` bytes, perhaps at
  // another address, its bytes kept; nullptr (the old one kept) when the
  // memory cannot be had.
  virtual void* remapMemory(void* address, std::size_t oldSize,
                            std::size_t size) = 0;
  virtual void unmapMemory(void* address, std::size_t size) = 0;

  // An exclusive advisory lock on the open file, not waited for: 0, or
  // -EWOULDBLOCK while another open of the file holds one. It lasts until
  // the descriptor is closed.
  virtual int lockExclusive(int fd) = 0;

  // A second thread of the run, for work that can go on beside it: runs
  // `work(context)` on `thread` and returns true, or returns false, `work`
  // not run, when no thread can be had (the caller then does the work
  // itself). Nothing is allocated before the thread is known to start, so
  // a lack of memory means only no thread; under a limit on the address
  // space or the data no thread is started. joinThread waits for the
  // thread's end. A platform that offers no threads gives none.
  using ThreadWork = void (*)(void* context);
  virtual bool startThread(std::thread*, ThreadWork, void*) { return false; }
  virtual void joinThread(std::thread*) {}
  // The processors that the threads of the run may run on, at least 1.
  virtual unsigned processors() { return 1; }
};

// The real platform: POSIX calls, retried on EINTR.
class PosixPlatform : public Platform {
 public:
  int open(const std::string& path, OpenIntent intent) override;
  long read(int fd, char* buffer, std::size_t count) override;
  long write(int fd, const char* buffer, std::size_t count) override;
  long pread(int fd, char* buffer, std::size_t count,
             std::int64_t offset) override;
  long pwrite(int fd, const char* buffer, std::size_t count,
              std::int64_t offset) override;
  int close(int fd) override;
  int unlink(const std::string& path) override;
  int stat(const std::string& path, FileInfo* info) override;
  int fstat(int fd, FileInfo* info) override;
  int waitWritable(int fd) override;
  std::optional<std::string> getenv(std::string_view name) override;
  std::uint64_t physicalMemory() override;
  void ignoreSignal(Signal signal, bool ignored) override;
  void catchInterrupts() override;
  void removeOnInterrupt(std::string_view path) override;
  [[noreturn]] void exit(int code) override;
  std::uint64_t resourceLimit(ResourceLimit limit) override;
  std::optional<std::string> readSmallFile(const std::string& path) override;
  void* mapMemory(std::size_t size) override;
  void* remapMemory(void* address, std::size_t oldSize,
                    std::size_t size) override;
  void unmapMemory(void* address, std::size_t size) override;
  int lockExclusive(int fd) override;
  bool startThread(std::thread* thread, ThreadWork work,
                   void* context) override;
  void joinThread(std::thread* thread) override;
  unsigned processors() override;
};

// Standard stream descriptors.
inline constexpr int kStdin = 0;
inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

}  // namespace zim

#endif  // COMMON_PLATFORM_H_
