// SPDX-License-Identifier: MIT
// ZIMXREXE on the real platform.

#include "common/platform.h"
#include "common/usage.h"
#include "dataxref/program.h"

namespace {

constexpr zim::ProgramUsage kUsage = zim::reportUsage(
    "ZIMXREXE",
    "Prints the data-item cross reference of a configuration: for every data\n"
    "item, the PROs, data items and database records that use it.\n");

}  // namespace

int main(int argc, char** argv) {
  zim::PosixPlatform platform;
  zim::answerUsageRequest(platform, argc, argv, kUsage);
  zim::dataxref::runZimxrexe(platform);
}
