// SPDX-License-Identifier: MIT
// ZIMPPATH on the real platform.

#include "common/platform.h"
#include "common/usage.h"
#include "proxref/program.h"

namespace {

constexpr zim::ProgramUsage kUsage = zim::reportUsage(
    "ZIMPPATH",
    "Prints the PRO cross reference of a configuration: for every PRO, the\n"
    "PROs that lead to it.\n");

}  // namespace

int main(int argc, char** argv) {
  zim::PosixPlatform platform;
  zim::answerUsageRequest(platform, argc, argv, kUsage);
  zim::proxref::runZimppath(platform);
}
