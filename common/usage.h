// SPDX-License-Identifier: MIT
// Usage: a program's answer to `--help` or `--version` given as its only
// argument. The programs take their files from the environment and no
// arguments: these two alone print, on standard output, a short usage
// (what the program reads and writes, its environment, its exit codes,
// where to read more) or the version of the suite, and end the process
// with exit code 0 before the run begins. Any other argument list, and a
// run without arguments, leave the run exactly as it is.

#ifndef COMMON_USAGE_H_
#define COMMON_USAGE_H_

#include <string>
#include <string_view>

#include "common/platform.h"

namespace zim {

// What a program's usage says of it. The texts are whole lines, each
// ending in LF.
struct ProgramUsage {
  std::string_view name;     // "ZIMAREOR"
  std::string_view summary;  // what the program does
  std::string_view files;    // what it reads and writes, its work files
  bool writesConfiguration;  // whether UT-S-DDOUT / DDOUT is bound
  std::string_view exitCodes;  // "  0   ..." and the program's own codes
};

// The usage of a report program: it reads DDIN and prints its report on
// standard output, with the sort's work file in the current directory.
constexpr ProgramUsage reportUsage(std::string_view name,
                                   std::string_view summary) {
  return {name, summary,
          "Reads the configuration named by UT-S-DDIN (or else DDIN) and prints the\n"
          "report on standard output. Work file in the current directory:\n"
          "ZIMREORG.TMP (the sort's).\n",
          false, "  0   the report was printed\n"};
}

enum class UsageRequest { kNone, kHelp, kVersion };

// kHelp or kVersion for a lone "--help" or "--version" after the program
// name, kNone for anything else.
UsageRequest usageRequest(int argc, const char* const* argv);

std::string helpText(const ProgramUsage& usage);
std::string versionText(std::string_view programName);

// Writes the text that `request` (not kNone) asks for to standard output
// and returns the exit code: 0, or 1 when standard output does not take
// it all (a note then goes to standard error).
int writeUsage(Platform& platform, UsageRequest request,
               const ProgramUsage& usage);

// The first call of each program's main: when the arguments ask for the
// help or the version, writes it and ends the process; otherwise returns.
void answerUsageRequest(Platform& platform, int argc, const char* const* argv,
                        const ProgramUsage& usage);

// The whole of a program's main: answers a lone --help or --version, or
// else runs `run` on the real platform (a run ends the process itself).
int programMain(int argc, const char* const* argv, const ProgramUsage& usage,
                void (*run)(Platform& platform));

}  // namespace zim

#endif  // COMMON_USAGE_H_
