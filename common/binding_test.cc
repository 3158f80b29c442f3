// SPDX-License-Identifier: MIT

#include "common/binding.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/fault_platform.h"

namespace zim {
namespace {

// Checks the two halves of file naming apart from each other. The first test runs a table of
// values through parseFileName and compares every field of the result, so a bad value must also
// leave path, name and options at their defaults. The second sets environment variables one after
// another on a single platform, so each expectation depends on the settings made before it.
TEST(BindingTest, ParsesNamesAndOptionGroups) {
  struct Case {
    const char* value;
    FileKind kind;
    FileStatus status;
    const char* path;
    const char* boundName;
    LineFormat format;
    std::size_t maxLength;
  };
  constexpr auto kLine = FileKind::kLineFile;
  constexpr auto kKeyed = FileKind::kKeyedFile;
  // Short names keep each case of the table to a line or two.
  constexpr auto t = LineFormat::kText;
  constexpr auto n = LineFormat::kNoCompression;
  constexpr auto u = LineFormat::kKeepBlanks;
  const FileStatus ok = FileStatus::ok();
  const FileStatus bad = FileStatus::badName();
  // The good cases come first. "[U80:4096]" yields 80 as the length, while 4096 is only checked
  // and dropped. Among the bad ones, "[n:]" lacks the digits its colon calls for, "[99999]"
  // exceeds 65535, and "[X]" and "[n]" each fail under the file kind that doesn't know them.
  const Case cases[] = {
      {"NEW.CFG", kLine, ok, "NEW.CFG", "NEW.CFG", t, 0},
      {"NEW.CFG[n]", kLine, ok, "NEW.CFG", "NEW.CFG", n, 0},
      {"NEW.CFG[U80:4096]", kLine, ok, "NEW.CFG", "NEW.CFG", u, 80},
      {"NEW.CFG[T]", kLine, ok, "NEW.CFG", "NEW.CFG", t, 0},
      {"NEW.CFG[120]", kLine, ok, "NEW.CFG", "NEW.CFG", t, 120},
      {"NEW.CFG[:512]", kLine, ok, "NEW.CFG", "NEW.CFG", t, 0},
      {"NEW.CFG[]", kLine, ok, "NEW.CFG", "NEW.CFG", t, 0},
      {"dir/sub/new.cfg extra words", kLine, ok, "dir/sub/new.cfg",
       "new.cfg", t, 0},
      {"NEW.CFG\tX", kLine, ok, "NEW.CFG", "NEW.CFG", t, 0},
      {"/abs/A.CFG[n]tail", kLine, ok, "/abs/A.CFG", "A.CFG", n, 0},
      {"ZIMPREOR.$T1[X]", kKeyed, ok, "ZIMPREOR.$T1", "ZIMPREOR.$T1", t, 0},
      {"ZIMPREOR.$T1[X:x]", kKeyed, ok, "ZIMPREOR.$T1", "ZIMPREOR.$T1", t,
       0},
      {"", kLine, bad, "", "", t, 0},
      {" NEW.CFG", kLine, bad, "", "", t, 0},
      {"[n]", kLine, bad, "", "", t, 0},
      {"NEW.CFG[q]", kLine, bad, "", "", t, 0},
      {"NEW.CFG[nn]", kLine, bad, "", "", t, 0},
      {"NEW.CFG[n", kLine, bad, "", "", t, 0},
      {"NEW.CFG[0]", kLine, bad, "", "", t, 0},
      {"NEW.CFG[n:]", kLine, bad, "", "", t, 0},
      {"NEW.CFG[99999]", kLine, bad, "", "", t, 0},
      {"NEW.CFG[X]", kLine, bad, "", "", t, 0},
      {"*.CFG", kLine, bad, "", "", t, 0},
      {"dir/NE?.CFG", kLine, bad, "", "", t, 0},
      {"ZIMPREOR.$T1[n]", kKeyed, bad, "", "", t, 0},
  };
  for (const Case& c : cases) {
    // Names the failing value in the output, as all cases share the same expectations.
    SCOPED_TRACE(c.value);
    FileName name = parseFileName(c.value, c.kind);
    EXPECT_EQ(name.status, c.status);
    EXPECT_EQ(name.path, c.path);
    EXPECT_EQ(name.boundName, c.boundName);
    EXPECT_EQ(name.format, c.format);
    EXPECT_EQ(name.maxLength, c.maxLength);
  }
}

TEST(BindingTest, LooksUpTheFullNameThenTheShortOne) {
  FaultPlatform platform;
  const Binding input = Binding::environment("UT-S-DDIN");
  EXPECT_EQ(lookUpBinding(platform, input).status, FileStatus::notFound());
  // Neither of these may match: the name is looked up in its own case, and only the part after the
  // last dash serves as the short form.
  platform.setEnv("ddin", "LOWER.CFG");
  platform.setEnv("S-DDIN", "MIDDLE.CFG");
  EXPECT_EQ(lookUpBinding(platform, input).status, FileStatus::notFound());
  platform.setEnv("DDIN", "SHORT.CFG");
  EXPECT_EQ(lookUpBinding(platform, input).value, "SHORT.CFG");
  // A variable set to nothing still counts as set, so the full name now hides "DDIN" and gives an
  // empty value with a good status.
  platform.setEnv("UT-S-DDIN", "");
  BindingValue full = lookUpBinding(platform, input);
  EXPECT_EQ(full.status, FileStatus::ok());
  EXPECT_EQ(full.value, "");
  // A literal comes back unparsed, its option group still attached.
  BindingValue literal =
      lookUpBinding(platform, Binding::literal("ZIMPREOR.$T1[X]"));
  EXPECT_EQ(literal.status, FileStatus::ok());
  EXPECT_EQ(literal.value, "ZIMPREOR.$T1[X]");
}

}  // namespace
}  // namespace zim
