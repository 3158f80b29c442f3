// SPDX-License-Identifier: MIT
// FuzzPlatform: the real platform with an environment of the fuzz target's
// own, standard output and standard error kept in strings (a fuzz run
// prints nothing), and an exit that unwinds: exit(code) throws RunEnded,
// which only the fuzz target catches, so that one process can run a
// program many times. The library itself never catches anything.

#ifndef FUZZ_FUZZ_PLATFORM_H_
#define FUZZ_FUZZ_PLATFORM_H_

#include <map>
#include <string>

#include "common/platform.h"

namespace zim::fuzz {

// What FuzzPlatform::exit throws: the exit code of the ended run.
struct RunEnded {
  int code;
};

class FuzzPlatform : public PosixPlatform {
 public:
  void setEnv(const std::string& name, const std::string& value) {
    env_[name] = value;
  }
  std::optional<std::string> getenv(std::string_view name) override;
  long write(int fd, const char* buffer, std::size_t count) override;
  // Interrupts keep the fuzzer's own handling.
  void catchInterrupts() override {}
  [[noreturn]] void exit(int code) override;

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  std::map<std::string, std::string, std::less<>> env_;
  std::string out_;
  std::string err_;
};

// A directory of this process's own for the target's files.
std::string scratchDirectory();
// Removes everything in `directory`, keeping the directory.
void clearDirectory(const std::string& directory);

}  // namespace zim::fuzz

#endif  // FUZZ_FUZZ_PLATFORM_H_
