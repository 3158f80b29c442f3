// SPDX-License-Identifier: MIT
// ForwardingPlatform: a platform that hands every call to another one. The
// checker's own platforms derive from it and take over only the calls they
// change.

#ifndef CHECK_FORWARDING_PLATFORM_H_
#define CHECK_FORWARDING_PLATFORM_H_

#include <cstdlib>

#include "common/platform.h"

namespace zim::check {

// Passes each call on unchanged to the platform it was given and returns that platform's result as
// it is. A derived class overrides just the calls it wants to see or alter, and reaches the
// wrapped platform through this class's version of the call, as InputWatch does, or through
// next(). Wrappers can be stacked, since the wrapped object is known only as a Platform. It is
// held by reference and not owned, so it has to outlive the wrapper.
class ForwardingPlatform : public Platform {
 public:
  // Explicit, so that a Platform is not silently wrapped where a ForwardingPlatform is expected.
  explicit ForwardingPlatform(Platform& next) : next_(next) {}

  int open(const std::string& path, OpenIntent intent) override {
    return next_.open(path, intent);
  }
  // Short counts and failures come back as they are; nothing is retried here.
  long read(int fd, char* buffer, std::size_t count) override {
    return next_.read(fd, buffer, count);
  }
  long write(int fd, const char* buffer, std::size_t count) override {
    return next_.write(fd, buffer, count);
  }
  long pread(int fd, char* buffer, std::size_t count,
             std::int64_t offset) override {
    return next_.pread(fd, buffer, count, offset);
  }
  long pwrite(int fd, const char* buffer, std::size_t count,
              std::int64_t offset) override {
    return next_.pwrite(fd, buffer, count, offset);
  }
  int close(int fd) override { return next_.close(fd); }
  int unlink(const std::string& path) override { return next_.unlink(path); }
  int stat(const std::string& path, FileInfo* info) override {
    return next_.stat(path, info);
  }
  int fstat(int fd, FileInfo* info) override { return next_.fstat(fd, info); }
  int waitWritable(int fd) override { return next_.waitWritable(fd); }
  std::optional<std::string> getenv(std::string_view name) override {
    return next_.getenv(name);
  }
  std::uint64_t physicalMemory() override { return next_.physicalMemory(); }
  void ignoreSignal(Signal signal, bool ignored) override {
    next_.ignoreSignal(signal, ignored);
  }
  void catchInterrupts() override { next_.catchInterrupts(); }
  void removeOnInterrupt(std::string_view path) override {
    next_.removeOnInterrupt(path);
  }
  std::uint64_t resourceLimit(ResourceLimit limit) override {
    return next_.resourceLimit(limit);
  }
  std::optional<std::string> readSmallFile(const std::string& path) override {
    return next_.readSmallFile(path);
  }
  void* mapMemory(std::size_t size) override { return next_.mapMemory(size); }
  void* remapMemory(void* address, std::size_t oldSize,
                    std::size_t size) override {
    return next_.remapMemory(address, oldSize, size);
  }
  void unmapMemory(void* address, std::size_t size) override {
    next_.unmapMemory(address, size);
  }
  int lockExclusive(int fd) override { return next_.lockExclusive(fd); }
  // The work and its context are handed on unwrapped, so a derived platform sees the calls the
  // thread makes only if the work itself goes through that platform.
  bool startThread(std::thread* thread, ThreadWork work,
                   void* context) override {
    return next_.startThread(thread, work, context);
  }
  void joinThread(std::thread* thread) override { next_.joinThread(thread); }
  unsigned processors() override { return next_.processors(); }
  [[noreturn]] void exit(int code) override {
    // Returning from a [[noreturn]] function is undefined behaviour, so control must not run off
    // the end should this call come back.
    next_.exit(code);
    std::abort();  // a platform whose exit returns breaks the contract
  }

 protected:
  // Lets an override call the wrapped platform directly; calling its own name instead would
  // recurse.
  Platform& next() { return next_; }

 private:
  Platform& next_;
};

}  // namespace zim::check

#endif  // CHECK_FORWARDING_PLATFORM_H_
