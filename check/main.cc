// SPDX-License-Identifier: MIT
// ZIMCHECK on the real platform.

#include <string>
#include <vector>

#include "check/program.h"
#include "common/platform.h"

int main(int argc, char** argv) {
  zim::PosixPlatform platform;
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  zim::check::runZimcheck(platform, arguments);
}
