// SPDX-License-Identifier: MIT
// ZIMAREOR or ZIMPREOR on the real platform: the variant is the one the
// linked reorganizer library is built as, and the name the one this
// program is built under.

#include <string_view>

#include "common/platform.h"
#include "common/usage.h"
#include "reorg/program.h"

namespace {

// Answers a usage request or else hands the process to the reorganizer on the POSIX platform. The
// name set at build time picks one of two usage texts, which share the file and exit code parts
// and differ in program name and stated output order.
constexpr std::string_view kFiles =
    "Reads the configuration named by UT-S-DDIN (or else DDIN) and writes the\n"
    "reorganized configuration to the file named by UT-S-DDOUT (or else DDOUT);\n"
    "progress lines and totals go to standard output. Work files in the\n"
    "current directory: ZIMPREOR.$T1 (the PRO store) and ZIMPREOR.$S1 (the\n"
    "sort's).\n";

constexpr std::string_view kExitCodes =
    "  0   the configuration was reorganized\n"
    "  16  a PRO has more than 100 unique destinations\n"
    "  64  FATAL ERROR: a PRO that is named is missing, or the walk fails\n";

constexpr zim::ProgramUsage kAreorUsage{
    "ZIMAREOR",
    "Reorganizes the PRO tree of a configuration: numbers the PROs that the\n"
    "initial PROs lead to, drops the others with all their records, and\n"
    "writes the PRO groups in order of PRO name.\n",
    kFiles, true, kExitCodes};

constexpr zim::ProgramUsage kPreorUsage{
    "ZIMPREOR",
    "Reorganizes the PRO tree of a configuration: numbers the PROs that the\n"
    "initial PROs lead to, drops the others with all their records, and\n"
    "writes the PRO groups in the order of the numbering walk.\n",
    kFiles, true, kExitCodes};

constexpr std::string_view kName = ZIM_PROGRAM_NAME;
// Any other name stops the build here; without this check it would get the ZIMPREOR text below.
static_assert(kName == "ZIMAREOR" || kName == "ZIMPREOR");

}  // namespace

int main(int argc, char** argv) {
  zim::PosixPlatform platform;
  // Comes before the run, which opens DDIN and creates the store, so that a usage request is
  // looked at first.
  zim::answerUsageRequest(platform, argc, argv,
                          kName == "ZIMAREOR" ? kAreorUsage : kPreorUsage);
  zim::reorg::runReorganizer(platform);
}
