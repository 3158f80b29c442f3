// SPDX-License-Identifier: MIT
// The records of a file read in blocks and decoded block by block are the
// records, with their line numbers, that the suite's line file reads from
// the whole file: for any cut of the reads and any block size, with line
// ends, TABs and Ctrl-Zs across the cuts, lines longer than the area and
// than a block, and files without any CR.

#include "common/block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/binding.h"
#include "common/line_file.h"
#include "common/run.h"
#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"

namespace zim {
namespace {

// Bytes handed out in reads of random sizes, as a pipe gives them.
class Chunks : public ByteSource {
 public:
  Chunks(std::string_view bytes, std::mt19937& random, std::size_t most)
      : bytes_(bytes), random_(random), most_(most) {}
  std::size_t read(char* buffer, std::size_t count) override {
    std::size_t n = std::min({count, bytes_.size() - at_,
                              1 + random_() % most_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::mt19937& random_;
  std::size_t most_;
  std::size_t at_ = 0;
};

struct Read {
  std::vector<std::string> records;  // record i is line i + 1
  std::uint32_t lines = 0;           // as the reader counted them
};

class BlockReaderTest : public test::ScratchDir {
 protected:
  // The records of `bytes` as the line file reads them, bound by `value`.
  std::vector<std::string> byLineFile(std::string_view bytes,
                                      std::size_t area,
                                      const std::string& value) {
    writeBytes("IN.CFG", bytes);
    LineFile in(run_, Binding::literal(value), area);
    EXPECT_EQ(in.openFile(OpenMode::kInput), FileStatus::ok());
    std::vector<std::string> records;
    while (in.readNext() == FileStatus::ok()) records.emplace_back(in.record());
    in.closeFile();
    return records;
  }

  FaultPlatform platform_;
  zim::Run run_{platform_, "ZIMCHECK"};
};

// The records of `bytes` read in blocks of `blockBytes`, each decoded by
// the rules of `value`'s option group; every block that holds a record
// with a LF holds a LF with no CR before it.
Read byBlocks(std::string_view bytes, std::size_t area,
              const std::string& value, std::size_t blockBytes,
              std::size_t mostRead, std::mt19937& random,
              BlockReader::Fill fill = BlockReader::Fill::kFull) {
  const FileName name = parseFileName(value, FileKind::kLineFile);
  std::vector<char> memory(area);
  LineDecoder decoder(memory.data(), area);
  decoder.setRules(
      name.maxLength != 0 && name.maxLength < area ? name.maxLength : area,
      name.format == LineFormat::kText);
  Chunks chunks(bytes, random, mostRead);
  BlockReader reader(chunks, blockBytes, area, fill);
  Read read;
  Block block;
  while (reader.next(block)) {
    EXPECT_EQ(block.firstLine, read.records.size() + 1);
    const std::size_t before = read.records.size();
    bool lf = false;
    forEachRecord(block, decoder, [&](std::uint32_t line) {
      EXPECT_EQ(line, read.records.size() + 1);
      read.records.emplace_back(decoder.record());
      EXPECT_EQ(std::string(decoder.area()),
                read.records.back() +
                    std::string(area - decoder.record().size(), ' '));
      if (decoder.record().find('\n') != std::string_view::npos) lf = true;
    });
    EXPECT_EQ(read.records.size() - before, block.lines);
    if (lf) {
      EXPECT_TRUE(holdsLoneLf(block.data(), block.size, '\0'));
    }
  }
  EXPECT_TRUE(reader.ended());
  EXPECT_FALSE(reader.next(block));
  read.lines = reader.lines();
  return read;
}

std::string generated(std::mt19937& random) {
  static constexpr char kBytes[] = {'A', 'B', ' ', '\t', '\r', '\n', '\f',
                                    '\x01', '\x87', '\x1A'};
  std::string bytes;
  const std::size_t pieces = random() % 24;
  for (std::size_t p = 0; p < pieces; ++p) {
    switch (random() % 8) {
      case 0:  // a long line
        bytes += std::string(20 + random() % 120, "AB\t "[random() % 4]);
        break;
      case 1:
        bytes += "\r\n";
        break;
      case 2:
        bytes += "\r\f";
        break;
      case 3:
        bytes += "\n";
        break;
      default: {
        const std::size_t n = random() % 12;
        for (std::size_t i = 0; i < n; ++i) {
          // A Ctrl-Z seldom: it ends the data.
          bytes += kBytes[random() % (random() % 16 == 0 ? 10 : 9)];
        }
      }
    }
  }
  return bytes;
}

TEST_F(BlockReaderTest, GivesTheLineFilesRecordsAndLines) {
  std::mt19937 random(16);
  const std::vector<std::string> fixed = {
      "",
      "\x1A",
      "ABC",
      "ABC\r",
      "ABC\r\n",
      "A\rB\r\r\n\n\r\fC",
      "no CR at all\nonly LF\n",
      std::string(500, 'X'),
      std::string(500, 'X') + "\r\nA\r",
      "AB\tC\r\x1A" "D\r",
      "AB\x1A\r\n",
  };
  const std::vector<std::string> values = {"IN.CFG", "IN.CFG[n]",
                                           "IN.CFG[u]", "IN.CFG[t11]"};
  for (int round = 0; round < 3000; ++round) {
    const std::string bytes =
        round < static_cast<int>(fixed.size()) ? fixed[round]
                                                : generated(random);
    const std::size_t area = std::vector<std::size_t>{1, 8, 20, 64}[random() % 4];
    const std::string& value = values[random() % values.size()];
    const std::vector<std::string> expected = byLineFile(bytes, area, value);
    for (int cut = 0; cut < 4; ++cut) {
      const std::size_t blockBytes = 1 + random() % 40;
      const std::size_t mostRead = 1 + random() % 60;
      const auto fill =
          cut % 2 == 0 ? BlockReader::Fill::kFull : BlockReader::Fill::kOneRead;
      SCOPED_TRACE(::testing::Message()
                   << "round " << round << ", area " << area << ", "
                   << value << ", blocks of " << blockBytes
                   << ", reads of at most " << mostRead << ", fill "
                   << static_cast<int>(fill));
      const Read read = byBlocks(bytes, area, value, blockBytes, mostRead,
                                 random, fill);
      ASSERT_EQ(read.records, expected);
      ASSERT_EQ(read.lines, expected.size());
    }
  }
}

// A LF is looked for only where no CR stands just before it, also when
// the bytes are cut between the two; wherever one is, the records may hold
// it.
TEST(LoneLf, WhereNoCrStandsJustBefore) {
  struct Case {
    std::string bytes;
    bool loneLf;
  };
  const Case cases[] = {
      {"AB\r\nCD\r\n", false},
      {"AB\r\n\r\n\r\r\n", false},
      {"\n", true},
      {"AB\nCD", true},
      {"AB\r\f\nCD", true},  // the FF went with the CR, the LF is the line's
      {"AB\r\n\n", true},
      {std::string(40, 'x') + "\r\n" + std::string(30, 'y') + "\n", true},
      {std::string(31, 'x') + "\r\n" + std::string(31, 'y') + "\r\n", false},
      {std::string(150, 'x') + "\r\n" + std::string(60, 'y') + "\n", true},
      {std::string(63, 'x') + "\n" + std::string(100, 'y'), true},
      {std::string(64, 'x') + "\r\n" + std::string(127, 'y') + "\r\n" +
           std::string(70, 'z') + "\r\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(holdsLoneLf(c.bytes.data(), c.bytes.size(), '\0'), c.loneLf);
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(holdsLoneLf(c.bytes.data(), cut, '\0') ||
                    holdsLoneLf(c.bytes.data() + cut, c.bytes.size() - cut,
                                c.bytes[cut - 1]),
                c.loneLf);
    }
  }
}

// A file of one line without a CR, far longer than a block, is read
// without ever holding more than the area of its bytes.
TEST_F(BlockReaderTest, NeverHoldsALongLineWhole) {
  const std::string bytes = std::string(1 << 20, 'L') + "\n\r\nNEXT";
  std::mt19937 random(3);
  Chunks chunks(bytes, random, 4096);
  BlockReader reader(chunks, 1024, 64);
  Block block;
  std::vector<std::size_t> sizes;
  while (reader.next(block)) sizes.push_back(block.size);
  EXPECT_EQ(reader.lines(), 2u);
  for (std::size_t size : sizes) EXPECT_LE(size, 1024u + 64u + 4096u);
}

// Bytes handed out as a file gives them: every read as many as asked for,
// while there are; each count asked for is kept.
class FileLike : public ByteSource {
 public:
  explicit FileLike(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* buffer, std::size_t count) override {
    asked.push_back(count);
    const std::size_t n = std::min(count, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  std::vector<std::size_t> asked;

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// With one read per block, every read asks for a block's worth, as a
// reader that reads a block's worth whenever it has used all it holds:
// also while a line longer than the area is passed over, and when a block
// ends in a CR whose LF comes with the next read; with its lines counted
// or not.
TEST_F(BlockReaderTest, OneReadPerBlockAsksForABlocksWorthEachTime) {
  const std::string bytes = "ABC\r\nDEF\r\nGH\r" + std::string(300, 'L') +
                            "\r\nI\r\n" + std::string(40, 'M') + "\r";
  for (std::size_t blockBytes : {4, 7, 16, 50}) {
    SCOPED_TRACE(blockBytes);
    std::string held[2];
    for (auto lines : {BlockReader::Lines::kCounted,
                       BlockReader::Lines::kUncounted}) {
      FileLike file(bytes);
      BlockReader reader(file, blockBytes, 64, BlockReader::Fill::kOneRead,
                         lines);
      Block block;
      std::string& blocks = held[static_cast<int>(lines)];
      while (reader.next(block)) blocks.append(block.data(), block.size);
      ASSERT_FALSE(file.asked.empty());
      for (std::size_t count : file.asked) EXPECT_EQ(count, blockBytes);
      // Uncounted, the blocks are the same, and no line is counted.
      EXPECT_EQ(reader.lines(),
                lines == BlockReader::Lines::kCounted ? 6u : 0u);
    }
    EXPECT_LE(held[0].size(), bytes.size());
    EXPECT_EQ(held[0], held[1]);
  }
}

}  // namespace
}  // namespace zim
