// SPDX-License-Identifier: MIT
#include "common/usage.h"

#include <string_view>

#include "common/version.h"

namespace zim {

// Recognizes a lone --help or --version, builds the text for it and writes it out before a
// program's run begins. programMain hands the arguments to answerUsageRequest, which either ends
// the process with the code from writeUsage or returns so that the run can start. The text
// builders only make strings, and all output goes through the platform, so a test can capture it.
// The match is exact and case-sensitive.
UsageRequest usageRequest(int argc, const char* const* argv) {
  if (argc != 2 || argv[1] == nullptr) return UsageRequest::kNone;
  std::string_view argument = argv[1];
  if (argument == "--help") return UsageRequest::kHelp;
  if (argument == "--version") return UsageRequest::kVersion;
  return UsageRequest::kNone;
}

std::string helpText(const ProgramUsage& usage) {
  std::string text = usage.writesConfiguration
                         ? "Usage: DDIN=input DDOUT=output "
                         : "Usage: DDIN=input ";
  text += usage.name;
  text += usage.writesConfiguration ? "\n" : " > report\n";
  text += "   or: ";
  text += usage.name;
  text += " --help | --version\n\n";
  // The summary brings its own LF, so the one added after it makes the blank line before the
  // files.
  text += usage.summary;
  text += '\n';
  text += usage.files;
  text +=
      "\nEnvironment:\n"
      "  UT-S-DDIN, DDIN     the configuration to read: a file name, and\n"
      "                      [t], [n] or [u] for its line format\n";
  if (usage.writesConfiguration) {
    text +=
        "  UT-S-DDOUT, DDOUT   the configuration to write, named the same way;\n"
        "                      never the input's file\n";
  }
  text +=
      "  ZIMSORT_MEMORY      the sort's memory: 64M, 64MB, 64MiB, 1G or bytes\n"
      "                      (default: a quarter of physical memory, less\n"
      "                      under a memory limit)\n"
      "\nExit status:\n";
  text += usage.exitCodes;
  text +=
      "  99  a file or sort failure, reported on standard error\n"
      "\nArguments other than a lone --help or --version are ignored.\n"
      "More: man ";
  text += usage.name;
  text += "; the configuration file: man 5 zimsuite.\n";
  return text;
}

std::string versionText(std::string_view programName) {
  std::string text(programName);
  // The version macro must be a string literal, since it is joined to its neighbours at compile
  // time.
  text += " (zimsuite) " ZIM_SUITE_VERSION "\n"
          "Copyright (c) 2026 the zimsuite authors\n"
          "License: MIT\n";
  return text;
}

int writeUsage(Platform& platform, UsageRequest request,
               const ProgramUsage& usage) {
  std::string text = request == UsageRequest::kHelp ? helpText(usage)
                                                    : versionText(usage.name);
  // A view into text, which must stay unchanged until the loop ends.
  std::string_view rest = text;
  while (!rest.empty()) {
    long n = platform.write(kStdout, rest.data(), rest.size());
    // Zero counts as a failure too: a write that takes nothing would otherwise be repeated
    // forever.
    if (n <= 0) {
      std::string note(usage.name);
      note += ": cannot write to standard output\n";
      // The result is ignored, as there is no further stream to report to; the exit code still
      // tells of the failure.
      platform.write(kStderr, note.data(), note.size());
      return 1;
    }
    // Allows for short writes: if 40 of 100 bytes are taken, the next round offers the remaining
    // 60.
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void answerUsageRequest(Platform& platform, int argc, const char* const* argv,
                        const ProgramUsage& usage) {
  UsageRequest request = usageRequest(argc, argv);
  if (request != UsageRequest::kNone) {
    platform.exit(writeUsage(platform, request, usage));
  }
}

int programMain(int argc, const char* const* argv, const ProgramUsage& usage,
                void (*run)(Platform& platform)) {
  PosixPlatform platform;
  // Must come before the run, so that asking for help touches none of the run's files.
  answerUsageRequest(platform, argc, argv, usage);
  run(platform);
  // Reached only if run returns instead of ending the process.
  return 0;
}

}  // namespace zim
