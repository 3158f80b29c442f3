// SPDX-License-Identifier: MIT
// Expecting the fatal end of a run. A fatal status ends the process, so a
// test runs the failing call in a gtest death test and expects exit code
// 99 and, on standard error, exactly the bytes of the fatal report: the
// expected bytes are built here from their parts, independently of the
// library's own formatting, and matched by an anchored expression in which
// every byte stands for itself.
//
// EXPECT_FATAL takes the call site from its own line, so the statement,
// whose library call takes its caller's site by default, must stand on
// the same line as the macro's name.

#ifndef COMMON_TESTING_EXPECT_FATAL_H_
#define COMMON_TESTING_EXPECT_FATAL_H_

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "common/run.h"

namespace zim::test {

// A POSIX extended regular expression that matches `bytes` and nothing
// else.
inline std::string exactly(std::string_view bytes) {
  std::string pattern = "^";
  for (char c : bytes) {
    if (c != '\0' && std::strchr(".[]()*+?{}|^$\\", c) != nullptr) {
      pattern += '\\';
    }
    pattern += c;
  }
  pattern += '$';
  return pattern;
}

// The bytes that `program` writes to standard error when `message` ends
// its run at `site`.
inline std::string fatalReportFor(std::string_view program,
                                  std::string_view message,
                                  const CallSite& site) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::uint16_t code = callSiteCode(site);
  std::string report = "\r\n\n";
  report += message;
  report += "\r\nError detected at offset ";
  report += kHex[code >> 12];
  report += kHex[(code >> 8) & 0xF];
  report += kHex[(code >> 4) & 0xF];
  report += kHex[code & 0xF];
  report += " in segment 00 of program ";
  report += program;
  report += "\r\n";
  return report;
}

}  // namespace zim::test

// `statement` ends the run of `program` with the fatal report of `message`
// located at this line, and exit code 99.
#define EXPECT_FATAL(statement, program, message)                       \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(99),                 \
              ::zim::test::exactly(::zim::test::fatalReportFor(         \
                  program, message, ::zim::CallSite::current())))

#endif  // COMMON_TESTING_EXPECT_FATAL_H_
