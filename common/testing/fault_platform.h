// SPDX-License-Identifier: MIT
// FaultPlatform: the platform of the tests. It forwards to the real POSIX
// platform, with three differences a test can ask for: the environment is
// a table of the test's own; a chosen call can fail with a chosen errno
// (now or after a number of calls of its kind succeed), and a write can be
// cut short; and standard output and standard error can be kept in
// strings instead of written.

#ifndef COMMON_TESTING_FAULT_PLATFORM_H_
#define COMMON_TESTING_FAULT_PLATFORM_H_

#include <map>
#include <string>

#include "common/platform.h"

namespace zim {

enum class Call {
  kOpen, kRead, kWrite, kPread, kPwrite, kClose, kUnlink, kStat, kFstat,
  // Writes to standard output and to standard error, kept apart from the
  // writes to files.
  kWriteStdout, kWriteStderr,
  // mapMemory and remapMemory.
  kMapMemory,
  kLock,
};

class FaultPlatform : public PosixPlatform {
 public:
  // The environment the library sees: only what the test sets.
  void setEnv(const std::string& name, const std::string& value) {
    env_[name] = value;
  }

  // Fails the call of `call` that comes after `skip` successful ones with
  // `error`; with `sticky` every later call of that kind fails too. Writes
  // to standard output and standard error count as kWriteStdout and
  // kWriteStderr only.
  void failCall(Call call, int error, int skip = 0, bool sticky = true);
  // Lets every call through again, with writes of any size.
  void clearFaults() {
    faults_.clear();
    writeLimit_ = 0;
    streamWriteLimit_ = 0;
  }
  // A write to a file that takes at most `limit` bytes (a short write).
  void limitWrites(long limit) { writeLimit_ = limit; }
  // The same for standard output and standard error, captured or not.
  void limitStreamWrites(long limit) { streamWriteLimit_ = limit; }
  void setPhysicalMemory(std::uint64_t bytes) { memory_ = bytes; }

  // Keep standard output and standard error in strings. A captured stream
  // is always ready for a write: waitWritable only counts the waits.
  void captureStreams() { capture_ = true; }
  int waits() const { return waits_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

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
  int lockExclusive(int fd) override;

  // Memory limits and the system's small files as the test sets them;
  // a file the test has not set is read as it is.
  void setResourceLimit(ResourceLimit limit, std::uint64_t bytes) {
    limits_[limit] = bytes;
  }
  void setSmallFile(const std::string& path, const std::string& content) {
    files_[path] = content;
  }
  std::uint64_t resourceLimit(ResourceLimit limit) override;
  std::optional<std::string> readSmallFile(const std::string& path) override;
  void* mapMemory(std::size_t size) override;
  void* remapMemory(void* address, std::size_t oldSize,
                    std::size_t size) override;

 private:
  struct Fault {
    int error = 0;
    int skip = 0;
    bool sticky = true;
  };
  // The errno this call fails with, or 0 to let it through.
  int injected(Call call);

  std::map<std::string, std::string, std::less<>> env_;
  std::map<Call, Fault> faults_;
  long writeLimit_ = 0;
  long streamWriteLimit_ = 0;
  std::uint64_t memory_ = 0;
  bool capture_ = false;
  int waits_ = 0;
  std::string out_;
  std::string err_;
  std::map<ResourceLimit, std::uint64_t> limits_;
  std::map<std::string, std::string> files_;
};

}  // namespace zim

#endif  // COMMON_TESTING_FAULT_PLATFORM_H_
