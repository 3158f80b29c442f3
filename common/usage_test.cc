// SPDX-License-Identifier: MIT
#include "common/usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/fault_platform.h"
#include "common/version.h"

namespace zim {
namespace {

// Checks which argument lists count as a request, the exact bytes of both texts, and that they go
// to standard output only when asked for. The tests share kUsage, the usage of a report program,
// and the help test alters a copy of it to cover a program that writes a configuration.
// FaultPlatform keeps both streams in strings, so they can be compared and nothing is printed.
constexpr ProgramUsage kUsage{"ZIMTEST", "Tests.\n", "Reads nothing.\n",
                              false, "  0   done\n"};

// Builds the arguments as main receives them, with the program name first and a null pointer last
// that argc leaves out: one argument gives three entries and an argc of 2.
UsageRequest requestOf(const std::vector<const char*>& args) {
  std::vector<const char*> argv{"ZIMTEST"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(nullptr);
  return usageRequest(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(UsageRequest, OnlyALoneHelpOrVersionAsks) {
  struct Case {
    std::vector<const char*> args;
    UsageRequest request;
  };
  // The near misses differ by case, a trailing space, a value or a missing dash, and must not
  // match. Two arguments are turned down by their count, even when each would be valid alone.
  const Case cases[] = {
      {{}, UsageRequest::kNone},
      {{"--help"}, UsageRequest::kHelp},
      {{"--version"}, UsageRequest::kVersion},
      {{"--help", "--help"}, UsageRequest::kNone},
      {{"--version", "--help"}, UsageRequest::kNone},
      {{"-h"}, UsageRequest::kNone},
      {{"--Help"}, UsageRequest::kNone},
      {{"--help "}, UsageRequest::kNone},
      {{"--help=yes"}, UsageRequest::kNone},
      {{"-version"}, UsageRequest::kNone},
      {{""}, UsageRequest::kNone},
  };
  for (const Case& c : cases) {
    // The pointers are turned into strings so that a failure shows the arguments' text along with
    // their addresses' contents, not bare pointers.
    EXPECT_EQ(requestOf(c.args), c.request)
        << ::testing::PrintToString(std::vector<std::string>(c.args.begin(),
                                                             c.args.end()));
  }
  // With an argc of 0 the count must be checked first: this array has one entry, and reading
  // argv[1] would go past its end.
  const char* none[] = {nullptr};
  EXPECT_EQ(usageRequest(0, none), UsageRequest::kNone);
}

TEST(Usage, HelpSaysWhatTheProgramBindsAndWhereToReadMore) {
  // Spelled out in full rather than built from parts, so a change to the help's wording has to be
  // made here as well.
  const std::string report =
      "Usage: DDIN=input ZIMTEST > report\n"
      "   or: ZIMTEST --help | --version\n"
      "\n"
      "Tests.\n"
      "\n"
      "Reads nothing.\n"
      "\n"
      "Environment:\n"
      "  UT-S-DDIN, DDIN     the configuration to read: a file name, and\n"
      "                      [t], [n] or [u] for its line format\n"
      "  ZIMSORT_MEMORY      the sort's memory: 64M, 64MB, 64MiB, 1G or bytes\n"
      "                      (default: a quarter of physical memory, less\n"
      "                      under a memory limit)\n"
      "\n"
      "Exit status:\n"
      "  0   done\n"
      "  99  a file or sort failure, reported on standard error\n"
      "\n"
      "Arguments other than a lone --help or --version are ignored.\n"
      "More: man ZIMTEST; the configuration file: man 5 zimsuite.\n";
  EXPECT_EQ(helpText(kUsage), report);

  ProgramUsage writer = kUsage;
  writer.writesConfiguration = true;
  std::string expected = report;
  // Replaces the text up to the first LF but not the LF itself, so the following lines keep their
  // place.
  expected.replace(0, expected.find('\n'), "Usage: DDIN=input DDOUT=output ZIMTEST");
  const std::string ddin = "[t], [n] or [u] for its line format\n";
  // The output variable's lines go right after the input's, before ZIMSORT_MEMORY.
  expected.insert(expected.find(ddin) + ddin.size(),
                  "  UT-S-DDOUT, DDOUT   the configuration to write, named the same way;\n"
     "                      never the input's file\n");
  EXPECT_EQ(helpText(writer), expected);
}

TEST(Usage, VersionIsTheSuitesVersion) {
  EXPECT_EQ(versionText("ZIMTEST"),
            "ZIMTEST (zimsuite) " ZIM_SUITE_VERSION "\n"
            "Copyright (c) 2026 the zimsuite authors\n"
            "License: MIT\n");
}

TEST(Usage, WritesTheTextItIsAskedForToStandardOutput) {
  for (UsageRequest request : {UsageRequest::kHelp, UsageRequest::kVersion}) {
    // A fresh platform for each request, because captured output accumulates and the second text
    // would follow the first.
    FaultPlatform platform;
    platform.captureStreams();
    EXPECT_EQ(writeUsage(platform, request, kUsage), 0);
    EXPECT_EQ(platform.out(), request == UsageRequest::kHelp
                                  ? helpText(kUsage)
                                  : versionText("ZIMTEST"));
    EXPECT_EQ(platform.err(), "");
  }
}

TEST(Usage, AnswersNothingWhenNotAsked) {
  FaultPlatform platform;
  platform.captureStreams();
  // An argc of 2 gets past the count check, so it is the comparison of the text that turns this
  // argument down.
  const char* argv[] = {"ZIMTEST", "--verbose", nullptr};
  answerUsageRequest(platform, 2, argv, kUsage);  // returns: the run goes on
  EXPECT_EQ(platform.out(), "");
  EXPECT_EQ(platform.err(), "");
}

}  // namespace
}  // namespace zim
