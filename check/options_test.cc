// SPDX-License-Identifier: MIT
// The command line of ZIMCHECK.

#include "check/options.h"

#include <gtest/gtest.h>

namespace zim::check {
namespace {

// Runs whole command lines through parseOptions and checks the fields they set.
TEST(Options, CommandLines) {
  ParsedOptions p = parseOptions({"--format=json", "--werror", "a.cfg",
                                  "--no-warnings", "--", "--graph=dot", "-"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.options.writer.format, Format::kJson);
  EXPECT_TRUE(p.options.writer.werror);
  EXPECT_TRUE(p.options.writer.noWarnings);
  // After "--" the argument "--graph=dot" is a file name, so graph stays false.
  EXPECT_FALSE(p.options.graph);
  EXPECT_EQ(p.options.files,
            (std::vector<std::string>{"a.cfg", "--graph=dot", "-"}));

  EXPECT_EQ(parseOptions({"--help", "x"}).options.action,
            Options::Action::kHelp);
  EXPECT_EQ(parseOptions({"--version"}).options.action,
            Options::Action::kVersion);
  EXPECT_TRUE(parseOptions({"--graph=dot"}).options.graph);
  EXPECT_EQ(parseOptions({"--format=text"}).options.writer.format,
            Format::kText);

  // Bare "--format" and "--graph" lack the equals sign and end as unknown options; "--format="
  // brings an empty value, and "JSON" fails because case counts.
  for (const char* bad : {"--format", "--format=", "--graph", "--Werror", "-x",
                          "--format=JSON"}) {
    EXPECT_NE(parseOptions({bad}).error, "") << bad;
  }
}

}  // namespace
}  // namespace zim::check
