// SPDX-License-Identifier: MIT

#include "fuzz/fuzz_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zim::fuzz {

// Lookups see just the names given through setEnv, and captured output outlives the RunEnded
// exception because it is held in the platform object, not in the program's frames.
std::optional<std::string> FuzzPlatform::getenv(std::string_view name) {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

long FuzzPlatform::write(int fd, const char* buffer, std::size_t count) {
  if (fd == kStdout || fd == kStderr) {
    (fd == kStdout ? out_ : err_).append(buffer, count);
    return static_cast<long>(count);
  }
  return PosixPlatform::write(fd, buffer, count);
}

void FuzzPlatform::exit(int code) { throw RunEnded{code}; }

std::string scratchDirectory() {
  // The initializer runs once per process, so every later call returns the same directory; mkdtemp
  // fills in the X's in place.
  static const std::string directory = [] {
    std::string pattern = "/tmp/zimfuzz.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return directory;
}

void clearDirectory(const std::string& directory) {
  namespace fs = std::filesystem;
  // With an error code, a directory that cannot be opened gives an empty loop, and a failed
  // removal is passed over.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(directory, ignored)) {
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace zim::fuzz
