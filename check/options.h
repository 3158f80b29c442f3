// SPDX-License-Identifier: MIT
// Options: the command line of ZIMCHECK. Unlike the five programs it takes
// options and file names:
//
//   --help, --version          print and end
//   --format=text|json         the form of the diagnostics
//   --graph=dot                the PRO graph instead of diagnostics
//   --no-warnings, --werror    drop warnings, or count them as errors
//   --                         everything after it is a file name
//
// With no file name the configuration is the one the suite's programs
// read: UT-S-DDIN, else DDIN.

#ifndef CHECK_OPTIONS_H_
#define CHECK_OPTIONS_H_

#include <string>
#include <vector>

#include "check/diagnostic_writer.h"

namespace zim::check {

struct Options {
  enum class Action { kCheck, kHelp, kVersion };
  Action action = Action::kCheck;
  WriterOptions writer;
  bool graph = false;
  std::vector<std::string> files;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is good
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

}  // namespace zim::check

#endif  // CHECK_OPTIONS_H_
