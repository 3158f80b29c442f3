// SPDX-License-Identifier: MIT
// ZIMREEXE on the real platform.

#include "common/platform.h"
#include "common/usage.h"
#include "datareorg/program.h"

namespace {

constexpr zim::ProgramUsage kUsage{
    "ZIMREEXE",
    "Gathers every data-item definition of a configuration into one block,\n"
    "in order of data-item name, ahead of the PRO part.\n",
    "Reads the configuration named by UT-S-DDIN (or else DDIN) and writes the\n"
    "new configuration to the file named by UT-S-DDOUT (or else DDOUT), which\n"
    "must not be the input; a closing line goes to standard output. Work\n"
    "file in the current directory: ZIMREORG.TMP (the sort's).\n",
    true,
    "  0   the configuration was written\n"};

}  // namespace

int main(int argc, char** argv) {
  zim::PosixPlatform platform;
  // Comes before the run, which opens its files at once: a usage request is looked at while no
  // output has been created.
  zim::answerUsageRequest(platform, argc, argv, kUsage);
  // Does not return, so main has no return statement and nothing placed after this call would run.
  zim::datareorg::runZimreexe(platform);
}
