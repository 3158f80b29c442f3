// FuzzPlatform: the real platform with an environment of the fuzz target's
// own. A run that ends (stopRun or a fatal report) aborts: inside a fuzz
// target the library is never expected to end the process.

#ifndef FUZZ_FUZZ_PLATFORM_H_
#define FUZZ_FUZZ_PLATFORM_H_

#include <cstdlib>
#include <map>
#include <string>

#include "common/platform.h"

namespace zim::fuzz {

class FuzzPlatform : public PosixPlatform {
 public:
  void setEnv(const std::string& name, const std::string& value) {
    env_[name] = value;
  }
  std::optional<std::string> getenv(std::string_view name) override {
    auto it = env_.find(std::string(name));
    if (it == env_.end()) return std::nullopt;
    return it->second;
  }
  [[noreturn]] void exit(int) override { std::abort(); }

 private:
  std::map<std::string, std::string> env_;
};

// A directory of this process's own for the target's files.
std::string scratchDirectory();

}  // namespace zim::fuzz

#endif  // FUZZ_FUZZ_PLATFORM_H_
