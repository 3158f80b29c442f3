// SPDX-License-Identifier: MIT
// Expectations shared by the end-to-end tests: whole outputs compared byte
// for byte with a failure message that shows where they part, and the
// fatal report of a run checked exactly, its four location digits read
// from the report itself.

#ifndef TESTS_SUPPORT_EXPECT_H_
#define TESTS_SUPPORT_EXPECT_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/e2e.h"

namespace zim::testing {

// Byte-exact comparison; a failure shows the first differing byte and a
// little around it, so that a large output fails quickly and clearly.
inline void expectSameBytes(const std::string& actual,
                            const std::string& expected,
                            std::string_view what = "output") {
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() &&
         actual[at] == expected[at]) {
    ++at;
  }
  const std::size_t from = at < 200 ? 0 : at - 200;
  ADD_FAILURE() << what << " differs at byte " << at << " ("
                << actual.size() << " bytes, expected " << expected.size()
                << ")\nactual:\n"
                << visible(actual.substr(from, 400)) << "\nexpected:\n"
                << visible(expected.substr(from, 400));
}

// The four hexadecimal digits that locate the failing call in a report.
inline std::string offsetIn(const std::string& report) {
  std::string_view marker = "Error detected at offset ";
  std::size_t at = report.find(marker);
  return at == std::string::npos ? "" : report.substr(at + marker.size(), 4);
}

inline bool isCapitalHex(std::string_view digits) {
  if (digits.size() != 4) return false;
  for (char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The whole fatal report of `program` for `message` at `offset`.
inline std::string fatalReport(std::string_view program,
                               std::string_view message,
                               std::string_view offset) {
  return "\r\n\n" + std::string(message) + "\r\nError detected at offset " +
         std::string(offset) + " in segment 00 of program " +
         std::string(program) + "\r\n";
}

// Expects the fatal end of `program` with `message`: exit code 99 and
// exactly its report on standard error. Returns the four digits of the
// report's location, which must be capital hexadecimal digits.
inline std::string expectFatal(const ProcessResult& r,
                               std::string_view program,
                               std::string_view message) {
  EXPECT_EQ(r.exitCode, 99);
  std::string offset = offsetIn(r.err);
  EXPECT_TRUE(isCapitalHex(offset)) << visible(r.err);
  EXPECT_EQ(r.err, fatalReport(program, message, offset)) << visible(r.err);
  return offset;
}

}  // namespace zim::testing

#endif  // TESTS_SUPPORT_EXPECT_H_
