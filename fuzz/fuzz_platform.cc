#include "fuzz/fuzz_platform.h"

#include <unistd.h>

#include <cstdlib>

namespace zim::fuzz {

std::string scratchDirectory() {
  static const std::string directory = [] {
    std::string pattern = "/tmp/zimfuzz.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return directory;
}

}  // namespace zim::fuzz
