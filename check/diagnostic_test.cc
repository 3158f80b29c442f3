// SPDX-License-Identifier: MIT
// A name in a message and a text in JSON are quoted by the same rules,
// with the escape of a byte outside printable ASCII each output's own.

#include "check/diagnostic.h"

#include <gtest/gtest.h>

#include <string>

#include "check/diagnostic_writer.h"

namespace zim::check {
namespace {

TEST(Quoting, MessagesAndJsonEscapeTheSameBytes) {
  struct Case {
    std::string text;
    std::string message;
    std::string json;
  };
  const Case cases[] = {
      {"ENTPRN: ", R"("ENTPRN: ")", R"("ENTPRN: ")"},
      {"", R"("")", R"("")"},
      {"Q\"\\\x87", R"("Q\"\\\x87")", R"("Q\"\\\u0087")"},
      {std::string("\t\x00\x1F\x7F\xFF ~", 7), R"("\x09\x00\x1F\x7F\xFF ~")",
       R"("\u0009\u0000\u001f\u007f\u00ff ~")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(check::quoted(c.text), c.message);
    EXPECT_EQ(jsonString(c.text), c.json);
  }
}

}  // namespace
}  // namespace zim::check
