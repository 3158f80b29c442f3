// SPDX-License-Identifier: MIT

#include "common/config_record.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/line_file.h"
#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"

namespace zim {
namespace {

// Checks the tag table itself, then what ConfigRecord reports over an area filled by LineFile. The
// second test writes its sample lines into one file and reads them back in the same order, so the
// case table is both the input and the expected result. Both tests rest on a fixed layout: the tag
// takes the first eight characters and the name the next eight.
TEST(ConfigRecordTest, EveryTagHasTheShape) {
  std::set<std::string_view> seen;
  for (std::string_view tag : tag::kAll) {
    SCOPED_TRACE(tag);
    ASSERT_EQ(tag.size(), kTagLength);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_TRUE(tag[i] >= 'A' && tag[i] <= 'Z');
    }
    EXPECT_TRUE(tag[6] == ':' || tag[6] == '?');
    EXPECT_EQ(tag[7], ' ');
    EXPECT_TRUE(seen.insert(tag).second);
  }
  // The questions of the suite.
  std::set<std::string_view> questions;
  // The expected set is exact, so a further tag ending in "?" fails here until it is listed.
  for (std::string_view tag : tag::kAll) {
    if (tag[6] == '?') questions.insert(tag);
  }
  EXPECT_EQ(questions, (std::set<std::string_view>{
                           tag::kMorePros, tag::kAddItem, tag::kSeeOne}));
}

class ConfigRecordReadTest : public test::ScratchDir {};

// Tags and names of records as a read leaves them in a 2048-byte area.
TEST_F(ConfigRecordReadTest, TagsAndNamesAsRead) {
  struct Case {
    const char* line;
    bool proHeader;
    const char* name;
  };
  // Columns decide, not separators: in "ENTPRN:MAIN" the "M" falls in the eighth column, so the
  // tag does not match and the name starts at "AIN".
  const Case cases[] = {
      {"ENTPRN: MAIN", true, "MAIN    "},
      {"ENTPRN:", true, "        "},
      {"ENTPRN:\tMAIN", true, "MAIN    "},
      {"ENTPRN: MAINMENU2", true, "MAINMENU"},
      {"ENTPRN:  MAIN", true, " MAIN   "},
      {"ENTPRN: main", true, "main    "},
      {"entprn: MAIN", false, "MAIN    "},
      {"ENTPRN; MAIN", false, "MAIN    "},
      {"ENTPRN:MAIN", false, "AIN     "},
      {"", false, "        "},
  };
  std::string bytes;
  for (const Case& c : cases) bytes += std::string(c.line) + "\r\n";
  writeBytes("IN.CFG", bytes);
  FaultPlatform platform;
  platform.setEnv("DDIN", "IN.CFG");
  zim::Run run(platform, "ZIMPPATH");
  LineFile in(run, Binding::environment("UT-S-DDIN"), 2048);
  in.openFile(OpenMode::kInput);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // One read belongs to one case, so a failed read stops the test.
    ASSERT_EQ(in.readNext(), FileStatus::ok());
    ConfigRecord record(in.area());
    EXPECT_EQ(record.hasTag(tag::kProHeader), c.proHeader);
    EXPECT_EQ(record.name(), c.name);
    EXPECT_EQ(record.tag(), std::string(in.area().substr(0, 8)));
    // 2048 less the 8 of the tag, even for an empty line.
    EXPECT_EQ(record.value().size(), 2040u);
  }
}

}  // namespace
}  // namespace zim
