// SPDX-License-Identifier: MIT

#include "common/testing/fault_platform.h"

namespace zim {

// Answers platform calls from tables the test has filled, or hands them to PosixPlatform. The
// calls that can fail ask injected first, and a planned fault comes back as a negated errno, or as
// a null pointer from the memory calls. Writes may then be cut short, and those to the two
// standard streams kept in strings. A new plan for a kind of call replaces the old one together
// with its remaining skips.
void FaultPlatform::failCall(Call call, int error, int skip, bool sticky) {
  faults_[call] = Fault{error, skip, sticky};
}

// Each query uses up one step of the plan: with a skip of 2, two calls pass while the count falls
// to 0, and the third gets the error. So a platform call must ask just once.
int FaultPlatform::injected(Call call) {
  auto it = faults_.find(call);
  if (it == faults_.end()) return 0;
  Fault& fault = it->second;
  if (fault.skip > 0) {
    --fault.skip;
    return 0;
  }
  // Copied out first, because the erase destroys the entry that the reference names.
  int error = fault.error;
  if (!fault.sticky) faults_.erase(it);
  return error;
}

int FaultPlatform::open(const std::string& path, OpenIntent intent) {
  if (int e = injected(Call::kOpen)) return -e;
  return PosixPlatform::open(path, intent);
}

long FaultPlatform::read(int fd, char* buffer, std::size_t count) {
  if (int e = injected(Call::kRead)) return -e;
  return PosixPlatform::read(fd, buffer, count);
}

long FaultPlatform::write(int fd, const char* buffer, std::size_t count) {
  if (fd == kStdout || fd == kStderr) {
    if (int e = injected(fd == kStdout ? Call::kWriteStdout
                                       : Call::kWriteStderr)) {
      return -e;
    }
    // A limit of 0 means no limit. With a limit of 4, a write of 10 bytes takes 4 and returns 4,
    // leaving the caller to write the other 6.
    if (streamWriteLimit_ > 0 &&
        count > static_cast<std::size_t>(streamWriteLimit_)) {
      count = static_cast<std::size_t>(streamWriteLimit_);
    }
    // Comes after the fault and the limit, so a captured stream fails and shortens just as a real
    // one does.
    if (capture_) {
      (fd == kStdout ? out_ : err_).append(buffer, count);
      return static_cast<long>(count);
    }
    return PosixPlatform::write(fd, buffer, count);
  }
  if (int e = injected(Call::kWrite)) return -e;
  if (writeLimit_ > 0 && count > static_cast<std::size_t>(writeLimit_)) {
    count = static_cast<std::size_t>(writeLimit_);
  }
  return PosixPlatform::write(fd, buffer, count);
}

long FaultPlatform::pread(int fd, char* buffer, std::size_t count,
                          std::int64_t offset) {
  if (int e = injected(Call::kPread)) return -e;
  return PosixPlatform::pread(fd, buffer, count, offset);
}

long FaultPlatform::pwrite(int fd, const char* buffer, std::size_t count,
                           std::int64_t offset) {
  if (int e = injected(Call::kPwrite)) return -e;
  // Shares its limit with write, but has a fault plan of its own.
  if (writeLimit_ > 0 && count > static_cast<std::size_t>(writeLimit_)) {
    count = static_cast<std::size_t>(writeLimit_);
  }
  return PosixPlatform::pwrite(fd, buffer, count, offset);
}

int FaultPlatform::close(int fd) {
  if (int e = injected(Call::kClose)) {
    // The descriptor is closed even when a failure is reported, so an injected fault does not leak
    // it.
    PosixPlatform::close(fd);
    return -e;
  }
  return PosixPlatform::close(fd);
}

int FaultPlatform::unlink(const std::string& path) {
  if (int e = injected(Call::kUnlink)) return -e;
  return PosixPlatform::unlink(path);
}

int FaultPlatform::stat(const std::string& path, FileInfo* info) {
  if (int e = injected(Call::kStat)) return -e;
  return PosixPlatform::stat(path, info);
}

int FaultPlatform::fstat(int fd, FileInfo* info) {
  if (int e = injected(Call::kFstat)) return -e;
  return PosixPlatform::fstat(fd, info);
}

int FaultPlatform::waitWritable(int fd) {
  ++waits_;
  // Captured bytes never reach the descriptor, so there is nothing to wait for.
  if (capture_ && (fd == kStdout || fd == kStderr)) return 0;
  return PosixPlatform::waitWritable(fd);
}

std::optional<std::string> FaultPlatform::getenv(std::string_view name) {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

std::uint64_t FaultPlatform::physicalMemory() {
  // 0 stands for "not set", so a test cannot ask for a machine without memory.
  return memory_ != 0 ? memory_ : PosixPlatform::physicalMemory();
}

std::uint64_t FaultPlatform::resourceLimit(ResourceLimit limit) {
  auto it = limits_.find(limit);
  // Goes by presence in the table, so here a limit of 0 can be set.
  return it != limits_.end() ? it->second : PosixPlatform::resourceLimit(limit);
}

std::optional<std::string> FaultPlatform::readSmallFile(
    const std::string& path) {
  auto it = files_.find(path);
  if (it != files_.end()) return it->second;
  return PosixPlatform::readSmallFile(path);
}

void* FaultPlatform::mapMemory(std::size_t size) {
  if (injected(Call::kMapMemory) != 0) return nullptr;
  return PosixPlatform::mapMemory(size);
}

void* FaultPlatform::remapMemory(void* address, std::size_t oldSize,
                                 std::size_t size) {
  // Uses the same plan as mapMemory: with a skip of 1, one mapping succeeds and a remap after it
  // fails, leaving the old mapping untouched.
  if (injected(Call::kMapMemory) != 0) return nullptr;
  return PosixPlatform::remapMemory(address, oldSize, size);
}

int FaultPlatform::lockExclusive(int fd) {
  if (int e = injected(Call::kLock)) return -e;
  return PosixPlatform::lockExclusive(fd);
}

}  // namespace zim
