// SPDX-License-Identifier: MIT
// --help and --version given as the only argument: the usage or the
// version on standard output, exit code 0, and nothing else done (no
// file read, created or left behind, even with the files bound). Every
// other argument list leaves the run exactly as it is without arguments.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/file_bytes.h"
#include "common/version.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

// Starts the built programs as real processes to pin down how they treat their argument list. Each
// entry of kCases pairs a program with its full help text, and the instantiation at the end runs
// every UsageTest test once per entry. The tests look at the exit code, both output streams and
// the files left in a fresh temporary directory. Help and version are held against fixed text,
// while other argument lists are held against a run of the same program without arguments.
const std::string kExampleConfig =
    std::string(ZIM_SOURCE_DIR) + "/examples/app.cfg";

// One test parameter. The program name does several jobs: it locates the executable, selects the
// bindings through isReport, begins the version text and becomes the suffix of the test's name, so
// it must match the built file exactly.
struct Case {
  const char* program;
  const char* help;
};

// The help texts are compared byte for byte, spacing and final newline included. Wording that
// several programs share, such as the ZIMSORT_MEMORY paragraph, is spelled out in each entry, so a
// change to it has to be repeated in each. The entries of ZIMAREOR and ZIMPREOR differ only in the
// program name and in the order of the written groups: by PRO name for the first, by the numbering
// walk for the second.
const Case kCases[] = {
    {"ZIMAREOR",
     "Usage: DDIN=input DDOUT=output ZIMAREOR\n"
     "   or: ZIMAREOR --help | --version\n"
     "\n"
     "Reorganizes the PRO tree of a configuration: numbers the PROs that the\n"
     "initial PROs lead to, drops the others with all their records, and\n"
     "writes the PRO groups in order of PRO name.\n"
     "\n"
     "Reads the configuration named by UT-S-DDIN (or else DDIN) and writes the\n"
     "reorganized configuration to the file named by UT-S-DDOUT (or else DDOUT);\n"
     "progress lines and totals go to standard output. Work files in the\n"
     "current directory: ZIMPREOR.$T1 (the PRO store) and ZIMPREOR.$S1 (the\n"
     "sort's).\n"
     "\n"
     "Environment:\n"
     "  UT-S-DDIN, DDIN     the configuration to read: a file name, and\n"
     "                      [t], [n] or [u] for its line format\n"
     "  UT-S-DDOUT, DDOUT   the configuration to write, named the same way;\n"
     "                      never the input's file\n"
     "  ZIMSORT_MEMORY      the sort's memory: 64M, 64MB, 64MiB, 1G or bytes\n"
     "                      (default: a quarter of physical memory, less\n"
     "                      under a memory limit)\n"
     "\n"
     "Exit status:\n"
     "  0   the configuration was reorganized\n"
     "  16  a PRO has more than 100 unique destinations\n"
     "  64  FATAL ERROR: a PRO that is named is missing, or the walk fails\n"
     "  99  a file or sort failure, reported on standard error\n"
     "\n"
     "Arguments other than a lone --help or --version are ignored.\n"
     "More: man ZIMAREOR; the configuration file: man 5 zimsuite.\n"},
    {"ZIMPREOR",
     "Usage: DDIN=input DDOUT=output ZIMPREOR\n"
     "   or: ZIMPREOR --help | --version\n"
     "\n"
     "Reorganizes the PRO tree of a configuration: numbers the PROs that the\n"
     "initial PROs lead to, drops the others with all their records, and\n"
     "writes the PRO groups in the order of the numbering walk.\n"
     "\n"
     "Reads the configuration named by UT-S-DDIN (or else DDIN) and writes the\n"
     "reorganized configuration to the file named by UT-S-DDOUT (or else DDOUT);\n"
     "progress lines and totals go to standard output. Work files in the\n"
     "current directory: ZIMPREOR.$T1 (the PRO store) and ZIMPREOR.$S1 (the\n"
     "sort's).\n"
     "\n"
     "Environment:\n"
     "  UT-S-DDIN, DDIN     the configuration to read: a file name, and\n"
     "                      [t], [n] or [u] for its line format\n"
     "  UT-S-DDOUT, DDOUT   the configuration to write, named the same way;\n"
     "                      never the input's file\n"
     "  ZIMSORT_MEMORY      the sort's memory: 64M, 64MB, 64MiB, 1G or bytes\n"
     "                      (default: a quarter of physical memory, less\n"
     "                      under a memory limit)\n"
     "\n"
     "Exit status:\n"
     "  0   the configuration was reorganized\n"
     "  16  a PRO has more than 100 unique destinations\n"
     "  64  FATAL ERROR: a PRO that is named is missing, or the walk fails\n"
     "  99  a file or sort failure, reported on standard error\n"
     "\n"
     "Arguments other than a lone --help or --version are ignored.\n"
     "More: man ZIMPREOR; the configuration file: man 5 zimsuite.\n"},
    {"ZIMREEXE",
     "Usage: DDIN=input DDOUT=output ZIMREEXE\n"
     "   or: ZIMREEXE --help | --version\n"
     "\n"
     "Gathers every data-item definition of a configuration into one block,\n"
     "in order of data-item name, ahead of the PRO part.\n"
     "\n"
     "Reads the configuration named by UT-S-DDIN (or else DDIN) and writes the\n"
     "new configuration to the file named by UT-S-DDOUT (or else DDOUT), which\n"
     "must not be the input; a closing line goes to standard output. Work\n"
     "file in the current directory: ZIMREORG.TMP (the sort's).\n"
     "\n"
     "Environment:\n"
     "  UT-S-DDIN, DDIN     the configuration to read: a file name, and\n"
     "                      [t], [n] or [u] for its line format\n"
     "  UT-S-DDOUT, DDOUT   the configuration to write, named the same way;\n"
     "                      never the input's file\n"
     "  ZIMSORT_MEMORY      the sort's memory: 64M, 64MB, 64MiB, 1G or bytes\n"
     "                      (default: a quarter of physical memory, less\n"
     "                      under a memory limit)\n"
     "\n"
     "Exit status:\n"
     "  0   the configuration was written\n"
     "  99  a file or sort failure, reported on standard error\n"
     "\n"
     "Arguments other than a lone --help or --version are ignored.\n"
     "More: man ZIMREEXE; the configuration file: man 5 zimsuite.\n"},
    {"ZIMXREXE",
     "Usage: DDIN=input ZIMXREXE > report\n"
     "   or: ZIMXREXE --help | --version\n"
     "\n"
     "Prints the data-item cross reference of a configuration: for every data\n"
     "item, the PROs, data items and database records that use it.\n"
     "\n"
     "Reads the configuration named by UT-S-DDIN (or else DDIN) and prints the\n"
     "report on standard output. Work file in the current directory:\n"
     "ZIMREORG.TMP (the sort's).\n"
     "\n"
     "Environment:\n"
     "  UT-S-DDIN, DDIN     the configuration to read: a file name, and\n"
     "                      [t], [n] or [u] for its line format\n"
     "  ZIMSORT_MEMORY      the sort's memory: 64M, 64MB, 64MiB, 1G or bytes\n"
     "                      (default: a quarter of physical memory, less\n"
     "                      under a memory limit)\n"
     "\n"
     "Exit status:\n"
     "  0   the report was printed\n"
     "  99  a file or sort failure, reported on standard error\n"
     "\n"
     "Arguments other than a lone --help or --version are ignored.\n"
     "More: man ZIMXREXE; the configuration file: man 5 zimsuite.\n"},
    {"ZIMPPATH",
     "Usage: DDIN=input ZIMPPATH > report\n"
     "   or: ZIMPPATH --help | --version\n"
     "\n"
     "Prints the PRO cross reference of a configuration: for every PRO, the\n"
     "PROs that lead to it.\n"
     "\n"
     "Reads the configuration named by UT-S-DDIN (or else DDIN) and prints the\n"
     "report on standard output. Work file in the current directory:\n"
     "ZIMREORG.TMP (the sort's).\n"
     "\n"
     "Environment:\n"
     "  UT-S-DDIN, DDIN     the configuration to read: a file name, and\n"
     "                      [t], [n] or [u] for its line format\n"
     "  ZIMSORT_MEMORY      the sort's memory: 64M, 64MB, 64MiB, 1G or bytes\n"
     "                      (default: a quarter of physical memory, less\n"
     "                      under a memory limit)\n"
     "\n"
     "Exit status:\n"
     "  0   the report was printed\n"
     "  99  a file or sort failure, reported on standard error\n"
     "\n"
     "Arguments other than a lone --help or --version are ignored.\n"
     "More: man ZIMPPATH; the configuration file: man 5 zimsuite.\n"},
};

// Supplies the bindings for the runs that have their files bound; the unbound runs pass an empty
// Environment instead.
class UsageTest : public ::testing::TestWithParam<Case> {
 protected:
  // The example bound as input and, for a reorganizer, out.cfg as output.
  Environment boundFiles(const TempDir& dir) const {
    // The program runs with the temporary directory as its current directory, so the example's
    // path has to resolve from there and not just from where the tests were started.
    Environment env = {{"UT-S-DDIN", kExampleConfig}};
    // A report goes to standard output, so those programs get no output binding and their
    // directory has no out.cfg to compare.
    if (!isReport(GetParam().program)) {
      env.push_back({"UT-S-DDOUT", dir.file("out.cfg")});
    }
    return env;
  }
};

TEST_P(UsageTest, HelpAndVersionAnswerAndDoNothingElse) {
  const Case& c = GetParam();
  // ZIM_SUITE_VERSION has to be a string literal, because it is joined to the literals around it
  // at compile time.
  const std::string version = std::string(c.program) +
                              " (zimsuite) " ZIM_SUITE_VERSION "\n"
                              "Copyright (c) 2026 the zimsuite authors\n"
                              "License: MIT\n";
  // Kept from before the runs, so that the check at the end notices a program that wrote to its
  // input.
  const std::string before = test::readBytes(kExampleConfig);
  // The first element names the pair type so that the list's element type can be deduced; the bare
  // braces of the second then convert to it.
  for (const auto& [argument, expected] :
       {std::pair<std::string, std::string>{"--help", c.help},
        {"--version", version}}) {
    SCOPED_TRACE(argument);
    // Each binding rules out a different mistake. Unbound, an ordinary run ends with 99, so exit
    // code 0 shows that the argument was answered without needing the files. Bound, an ordinary
    // run of a reorganizer writes out.cfg, so an empty directory shows that no run took place.
    for (bool bound : {false, true}) {
      TempDir dir;
      ProcessResult result =
          runProgram(programPath(c.program), bound ? boundFiles(dir) : Environment{},
                     dir.path(), {}, 0, {argument});
      EXPECT_EQ(result.exitCode, 0);
      expectSameBytes(result.out, expected);
      EXPECT_EQ(result.err, "");
      // Work files are created in the current directory, which is this one, so the empty listing
      // covers them as well as the output.
      EXPECT_TRUE(dir.list().empty());
    }
  }
  // Compared once, after all four runs: two arguments, each with and without bindings.
  EXPECT_EQ(test::readBytes(kExampleConfig), before);
}

// Any other arguments are ignored: the run is the one without arguments,
// byte for byte, whether it ends in the fatal report (nothing bound) or
// runs on the example.
TEST_P(UsageTest, OtherArgumentsAreIgnored) {
  const Case& c = GetParam();
  // Near misses of the two accepted forms: both options together, an option beside another word in
  // either position, short and capital spellings, a missing dash prefix, one character too many
  // (--help=) or too few (--versio), an empty argument and a bare double dash. A program that
  // matched by prefix, ignored case or looked at the first argument alone would differ from the
  // plain run on at least one of them.
  const std::vector<std::vector<std::string>> argumentLists = {
      {"--help", "--version"}, {"--version", "x"}, {"x", "--help"},
      {"-h"},      {"--HELP"},  {"help"},          {"--help="},
      {"--versio"}, {""},       {"--"},            {"-V"},
  };
  for (bool bound : {false, true}) {
    // The reference is run once per binding, and its directory must outlive the inner loop, which
    // reads its listing and output for every argument list.
    TempDir plainDir;
    ProcessResult plain = runProgram(
        programPath(c.program), bound ? boundFiles(plainDir) : Environment{},
        plainDir.path());
    // Pins the reference itself; otherwise a program that failed the same way with and without
    // arguments would pass all the comparisons below.
    EXPECT_EQ(plain.exitCode, bound ? 0 : 99);
    for (const auto& args : argumentLists) {
      SCOPED_TRACE(::testing::PrintToString(args));
      // A new directory for each list, so that files left by an earlier run cannot stand in for
      // ones this run failed to write.
      TempDir dir;
      ProcessResult result =
          runProgram(programPath(c.program), bound ? boundFiles(dir) : Environment{},
                     dir.path(), {}, 0, args);
      EXPECT_EQ(result.exitCode, plain.exitCode);
      expectSameBytes(result.out, plain.out, "standard output");
      expectSameBytes(result.err, plain.err, "standard error");
      // Compares names only; the contents of the configuration are compared separately below.
      EXPECT_EQ(dir.list(), plainDir.list());
      if (bound && !isReport(c.program)) {
        EXPECT_EQ(dir.read("out.cfg"), plainDir.read("out.cfg"));
      }
    }
  }
}

// A standard output that takes nothing (a full device): exit code 1 and a
// note on standard error.
TEST_P(UsageTest, HelpThatCannotBeWrittenEndsWithOne) {
  const Case& c = GetParam();
  TempDir dir;
  // The shell is needed for the redirection alone. The argument after the script becomes $0, so
  // the program's path needs no quoting inside the script, and exec replaces the shell, so the
  // exit code and the note on standard error are the program's own. Writes to /dev/full fail with
  // ENOSPC.
  ProcessResult result =
      runProgram("/bin/sh", {}, dir.path(), {}, 0,
                 {"-c", "exec \"$0\" --help > /dev/full", programPath(c.program)});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  // The note begins with the bare program name, although the program was started by its full path.
  EXPECT_EQ(result.err,
            std::string(c.program) + ": cannot write to standard output\n");
}

// The name generator replaces the default numeric suffix, giving names such as
// AllPrograms/UsageTest.OtherArgumentsAreIgnored/ZIMPPATH. GoogleTest requires these suffixes to
// be unique and made of letters, digits and underscores, which also binds the program name of a
// new entry.
INSTANTIATE_TEST_SUITE_P(AllPrograms, UsageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.program);
                         });

}  // namespace
}  // namespace zim::testing
