// SPDX-License-Identifier: MIT
// ZIMCHECK on the real platform.

#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "check/program.h"
#include "common/platform.h"

namespace {

// A check that runs out of memory ends as one that cannot read its file
// does: one line on standard error and exit code 2, never an abort.
[[noreturn]] void outOfMemory() {
  static constexpr char kMessage[] =
      "ZIMCHECK: out of memory (the limit of this process is too small for "
      "the configuration)\n";
  ssize_t written = ::write(zim::kStderr, kMessage, sizeof kMessage - 1);
  static_cast<void>(written);
  ::_exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(outOfMemory);
  zim::PosixPlatform platform;
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  zim::check::runZimcheck(platform, arguments);
}
