// SPDX-License-Identifier: MIT
// InputWatch finds the first Ctrl-Z and whether it opens a line, however
// the reads cut the bytes.

#include "check/input_watch.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/scratch_dir.h"

namespace zim::check {
namespace {

class InputWatchTest : public test::ScratchDir {};

// Reads `bytes`, as the file watched next, through `watch` in reads of
// `piece` bytes (at most 256) to its end.
void readThrough(InputWatch& watch, const std::string& bytes,
                 std::size_t piece) {
  test::writeBytes("IN.CFG", bytes);
  watch.watchNextInput();
  const int fd = watch.open("IN.CFG", OpenIntent::kRead);
  ASSERT_GE(fd, 0);
  char buffer[256];
  while (watch.read(fd, buffer, piece) > 0) {
  }
  watch.close(fd);
}

TEST_F(InputWatchTest, FirstEndMarkAcrossAnyReads) {
  struct Case {
    std::string bytes;
    std::int64_t offset;  // -1: none
    bool startsLine;
    // What the mark hides: the bytes up to the last that is no Ctrl-Z,
    // and the lines in them.
    std::int64_t hiddenBytes = 0;
    std::int64_t hiddenLines = 0;
  };
  const Case cases[] = {
      {"\x1A", 0, true},
      {"AB\r\x1A", 3, true},
      {"AB\r\n\x1A"
       "CD\x1A",
       4, true, 2, 1},
      {"AB\r\f\x1A", 4, true},
      {"AB\x1A\r\n", 2, false, 2, 1},
      {"\n\x1A", 1, false},  // a LF alone is a byte of the line
      {"AB\n\x1A", 3, false},
      {"A\rB\r\n", -1, true},
      {"\x1A\x1A" "A\r\nB\x1A\n\x1A\x1A", 0, true, 7, 2},
      {"\x1A" "A\rB\r\n\r\n", 0, true, 7, 3},
  };
  for (const Case& c : cases) {
    for (std::size_t piece = 1; piece <= 4; ++piece) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " read by " +
                   std::to_string(piece));
      PosixPlatform real;
      InputWatch watch(real);
      readThrough(watch, c.bytes, piece);
      EXPECT_EQ(watch.sawEndMark(), c.offset >= 0);
      EXPECT_EQ(watch.endMarkOffset(), c.offset);
      if (c.offset >= 0) {
        EXPECT_EQ(watch.endMarkStartsLine(), c.startsLine);
      }
      EXPECT_EQ(watch.hiddenBytes(), c.hiddenBytes);
      EXPECT_EQ(watch.hiddenLines(), c.hiddenLines);
    }
  }
}

TEST_F(InputWatchTest, OnlyTheFileOpenedForReadingNext) {
  test::writeBytes("A.CFG", "\x1A");
  test::writeBytes("B.CFG", "B\x1A");
  PosixPlatform real;
  InputWatch watch(real);
  const int before = watch.open("A.CFG", OpenIntent::kRead);
  watch.watchNextInput();
  const int watched = watch.open("B.CFG", OpenIntent::kRead);
  const int after = watch.open("A.CFG", OpenIntent::kRead);
  char buffer[8];
  watch.read(before, buffer, 8);
  watch.read(after, buffer, 8);
  EXPECT_FALSE(watch.sawEndMark());
  watch.read(watched, buffer, 8);
  EXPECT_EQ(watch.endMarkOffset(), 1);
  for (int fd : {before, watched, after}) watch.close(fd);
}

}  // namespace
}  // namespace zim::check
