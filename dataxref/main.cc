// SPDX-License-Identifier: MIT
// ZIMXREXE on the real platform.

#include "common/platform.h"
#include "common/usage.h"
#include "dataxref/program.h"

namespace {

constexpr zim::ProgramUsage kUsage{
    "ZIMXREXE",
    "Prints the data-item cross reference of a configuration: for every data\n"
    "item, the PROs, data items and database records that use it.\n",
    "Reads the configuration named by UT-S-DDIN (or else DDIN) and prints the\n"
    "report on standard output. Work file in the current directory:\n"
    "ZIMREORG.TMP (the sort's).\n",
    false,
    "  0   the report was printed\n"};

}  // namespace

int main(int argc, char** argv) {
  zim::PosixPlatform platform;
  zim::answerUsageRequest(platform, argc, argv, kUsage);
  zim::dataxref::runZimxrexe(platform);
}
