// SPDX-License-Identifier: MIT
// The example configuration and the outputs of all five programs on it,
// committed beside it: any change in what the programs write shows here
// (and in review, as a change of examples/expected/).

#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

const std::string kExamples = std::string(ZIM_SOURCE_DIR) + "/examples";

std::string expected(const std::string& name) {
  return readBytes(kExamples + "/expected/" + name);
}

class ExampleTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleTest, ProducesTheCommittedOutputs) {
  const std::string program = GetParam();
  const bool writesConfiguration = !isReport(program);
  TempDir dir;
  const std::string config = kExamples + "/app.cfg";
  const std::string before = readBytes(config);
  ASSERT_FALSE(before.empty());

  Environment env = {{"UT-S-DDIN", config}};
  if (writesConfiguration) env.push_back({"UT-S-DDOUT", dir.file("out.cfg")});
  ProcessResult result = runProgram(programPath(program), env, dir.path());

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  if (writesConfiguration) {
    EXPECT_EQ(result.out, expected(program + ".console"))
        << visible(result.out);
    EXPECT_EQ(dir.read("out.cfg"), expected(program + ".cfg"));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.cfg"});
  } else {
    EXPECT_EQ(result.out, expected(program + ".txt")) << visible(result.out);
    EXPECT_TRUE(dir.list().empty());
  }
  EXPECT_EQ(readBytes(config), before);
}

INSTANTIATE_TEST_SUITE_P(
    AllPrograms, ExampleTest, ::testing::ValuesIn(kAllPrograms),
    [](const ::testing::TestParamInfo<const char*>& param) {
      return std::string(param.param);
    });

}  // namespace
}  // namespace zim::testing
