// SPDX-License-Identifier: MIT

#include "common/line_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zim {
namespace {

using Batch = LineBatch<5>;

std::vector<std::string> readBack(const char* record, std::size_t length) {
  std::vector<std::string> lines;
  Batch::Reader reader(record, length);
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  return lines;
}

TEST(LineBatch, GivesBackEveryLineWhole) {
  // Empty lines, lengths on both sides of a byte's range, bytes of every
  // value, and the longest line.
  std::string allBytes;
  for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
  const std::vector<std::vector<std::string>> cases = {
      {""},
      {"ENTPRN: P1", "", "ENTDPR: P2"},
      {std::string(255, 'a'), std::string(256, 'b'), std::string(257, 'c')},
      {allBytes, "\x1A\r\n"},
      {std::string(2048, 'x')},
  };
  for (const auto& lines : cases) {
    std::vector<char> area(5 + 2 + 4096);
    Batch batch(area.data(), area.size());
    EXPECT_TRUE(batch.empty());
    batch.start("00042");
    for (const std::string& line : lines) {
      ASSERT_TRUE(batch.fits(line.size()));
      batch.add(line);
    }
    EXPECT_EQ(batch.group(), "00042");
    EXPECT_EQ(std::string_view(area.data(), 5), "00042");
    EXPECT_EQ(readBack(area.data(), batch.length()), lines);
    batch.clear();
    EXPECT_TRUE(batch.empty());
  }
}

TEST(LineBatch, FitsUpToItsCapacityExactly) {
  std::vector<char> area(5 + 2 + 10 + 2 + 3);
  Batch batch(area.data(), area.size());
  batch.start("99999");
  EXPECT_TRUE(batch.fits(10 + 2 + 3));
  EXPECT_FALSE(batch.fits(10 + 2 + 4));
  batch.add("0123456789");
  EXPECT_TRUE(batch.fits(3));
  EXPECT_FALSE(batch.fits(4));
  batch.add("abc");
  EXPECT_FALSE(batch.fits(0));
  EXPECT_EQ(batch.length(), area.size());
  EXPECT_EQ(readBack(area.data(), batch.length()),
            (std::vector<std::string>{"0123456789", "abc"}));
}

TEST(LineBatch, TakesNoLinePastItsTargetLength) {
  std::vector<char> area(2100);
  Batch batch(area.data(), area.size());
  batch.start("00001");
  // An empty batch takes the longest line.
  EXPECT_TRUE(batch.takes(2048));
  while (batch.length() + 2 + 30 < Batch::kTargetLength) {
    ASSERT_TRUE(batch.takes(30));
    batch.add(std::string(30, 'a'));
  }
  EXPECT_TRUE(batch.takes(30));
  batch.add(std::string(30, 'a'));
  EXPECT_GE(batch.length(), Batch::kTargetLength);
  EXPECT_FALSE(batch.takes(0));
  EXPECT_TRUE(batch.fits(30));
}

// A line added before its group is known: dropped and replaced, named
// with the batch's group when it is the batch's only line, or moved to the
// front of a new batch once the lines before it are released.
TEST(LineBatch, ALineWhoseGroupIsKnownLater) {
  std::vector<char> area(5 + 4 * (2 + 300));
  Batch batch(area.data(), area.size());
  batch.start("00001");
  const std::size_t at = batch.length();
  batch.add("HELD");
  batch.dropFrom(at);
  batch.add(std::string(300, 'r'));
  batch.setGroup("00002");
  EXPECT_EQ(batch.group(), "00002");
  EXPECT_EQ(readBack(area.data(), batch.length()),
            (std::vector<std::string>{std::string(300, 'r')}));

  batch.add("first");
  batch.add("");
  const std::size_t held = batch.length();
  batch.add(std::string(257, 'h'));
  // The bytes before `held` are the released batch, as they were.
  EXPECT_EQ(readBack(area.data(), held),
            (std::vector<std::string>{std::string(300, 'r'), "first", ""}));
  batch.startFrom(held, "00003");
  EXPECT_EQ(batch.group(), "00003");
  EXPECT_EQ(batch.length(), 5 + 2 + 257u);
  EXPECT_EQ(readBack(area.data(), batch.length()),
            (std::vector<std::string>{std::string(257, 'h')}));
  batch.add("next");
  EXPECT_EQ(readBack(area.data(), batch.length()),
            (std::vector<std::string>{std::string(257, 'h'), "next"}));
}

TEST(LineBatch, AKeyAloneHoldsNoLine) {
  EXPECT_TRUE(readBack("00001", 5).empty());
  EXPECT_TRUE(readBack("000019", 6).empty());
}

}  // namespace
}  // namespace zim
