// SPDX-License-Identifier: MIT

#include "common/line_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "common/testing/expect_fatal.h"
#include "common/testing/fault_platform.h"
#include "common/testing/line_model.h"
#include "common/testing/scratch_dir.h"

namespace zim {
namespace {

using test::modelRead;
using test::ScratchDir;

constexpr char kProgram[] = "ZIMAREOR";
const std::string kEnd = "\x1A";

class LineFileTest : public ScratchDir {
 protected:
  // Every record of `bytes` read through an area of `areaSize` bound by
  // DDIN=`value` (the file IN.CFG by default). Each read must leave the
  // whole area equal to the record padded with blanks; the end of the data
  // must leave the area as it was and stay the end.
  std::vector<std::string> readAll(std::string_view bytes,
                                   std::size_t areaSize,
                                   const std::string& value = "IN.CFG") {
    writeBytes("IN.CFG", bytes);
    platform_.setEnv("DDIN", value);
    LineFile in(run_, Binding::environment("UT-S-DDIN"), areaSize);
    EXPECT_EQ(in.openFile(OpenMode::kInput), FileStatus::ok());
    std::vector<std::string> records;
    while (in.readNext() == FileStatus::ok()) {
      std::string record(in.record());
      EXPECT_EQ(in.lastLength(), record.size());
      EXPECT_EQ(std::string(in.area()),
                record + std::string(areaSize - record.size(), ' '));
      records.push_back(record);
    }
    std::string areaAtEnd(in.area());
    EXPECT_EQ(in.status(), FileStatus::endOfData());
    EXPECT_EQ(in.readNext(), FileStatus::endOfData());
    EXPECT_EQ(std::string(in.area()), areaAtEnd);
    EXPECT_EQ(in.closeFile(), FileStatus::ok());
    return records;
  }

  // The bytes of OUT.CFG after writing `records` bound by
  // DDOUT=`value` with a maximum line length of `areaSize`.
  std::string writeAll(const std::vector<std::string>& records,
                       const std::string& value = "OUT.CFG",
                       std::size_t areaSize = 2048) {
    platform_.setEnv("DDOUT", value);
    LineFile out(run_, Binding::environment("UT-S-DDOUT"), areaSize);
    EXPECT_EQ(out.openFile(OpenMode::kOutput), FileStatus::ok());
    for (const std::string& record : records) {
      EXPECT_EQ(out.writeRecord(record), FileStatus::ok());
    }
    EXPECT_EQ(out.closeFile(), FileStatus::ok());
    return readBytes("OUT.CFG");
  }

  FaultPlatform platform_;
  zim::Run run_{platform_, kProgram};
};

using Records = std::vector<std::string>;

TEST_F(LineFileTest, ReadsLinesByTheLineEndRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t area;
    Records records;
  };
  const std::string longLine(2049, 'L');
  const Case cases[] = {
      {"empty file", "", 16, {}},
      {"only a Ctrl-Z", kEnd, 16, {}},
      {"CR alone ends a line", "A\rB\r", 16, {"A", "B"}},
      {"CR LF and CR FF are one line end", "A\r\nB\r\fC\r\n", 16,
       {"A", "B", "C"}},
      {"an empty line between two", "A\r\n\r\nB\r\n", 16, {"A", "", "B"}},
      {"a second LF belongs to the next record", "A\r\n\nB\r", 16,
       {"A", "\nB"}},
      {"LF alone is data", "A\nB\nC\n", 16, {"A\nB\nC\n"}},
      {"LF-only lines are cut at the area", "AAAA\nBBBB\nCCCC\n", 8,
       {"AAAA\nBBB"}},
      {"control bytes are kept", "\x1B[1A\x01\f\x7F\r", 16,
       {"\x1B[1A\x01\f\x7F"}},
      {"last line without CR", "A\r\nB", 16, {"A", "B"}},
      {"Ctrl-Z ends the data inside a line", "AB\x1A" "CD\r", 16, {"AB"}},
      {"Ctrl-Z after a line end", "A\r\n\x1A" "B\r\n", 16, {"A"}},
      {"TAB expands to the next column of 8", "AB\tC\r", 16,
       {"AB      C"}},
      {"TAB in column 0 and 8", "\t\tX\r", 32, {std::string(16, ' ') + "X"}},
      {"TAB stops at the end of the area", "ABCDEFG\tZ\r", 8, {"ABCDEFG "}},
      {"TAB past the area adds nothing", "ABCDEFGH\tZ\rN\r", 8,
       {"ABCDEFGH", "N"}},
      {"overlong line keeps the area and skips to its CR", longLine + "\rX\r",
       2048, {std::string(2048, 'L'), "X"}},
      {"a long line, then a short one", "ABCDEFGHIJ\r\nK\r\n", 16,
       {"ABCDEFGHIJ", "K"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readAll(c.bytes, c.area), c.records);
  }
}

TEST_F(LineFileTest, FormatsNAndUKeepTabs) {
  EXPECT_EQ(readAll("A\tB\r\n", 16, "IN.CFG[n]"), Records{"A\tB"});
  EXPECT_EQ(readAll("A\tB\r\n", 16, "IN.CFG[U]"), Records{"A\tB"});
  EXPECT_EQ(readAll("A\tB\r\n", 16, "IN.CFG[T]"), Records{"A       B"});
}

TEST_F(LineFileTest, OptionLengthShortensTheLine) {
  EXPECT_EQ(readAll("ABCDEFG\r\nHI\r\n", 16, "IN.CFG[4]"),
            (Records{"ABCD", "HI"}));
  // A length beyond the area cannot widen it.
  EXPECT_EQ(readAll("ABCDEFG\r\n", 4, "IN.CFG[n100]"), Records{"ABCD"});
}

// The rules that the name's option group gives, told to a caller that
// reads the bytes by them itself, for input and output alike.
TEST_F(LineFileTest, TellsTheRulesOfItsName) {
  struct Case {
    const char* value;
    std::size_t area;
    std::size_t maxLength;
    bool expandsTabs;
  };
  const Case cases[] = {
      {"IN.CFG", 16, 16, true},       {"IN.CFG[T]", 16, 16, true},
      {"IN.CFG[n]", 16, 16, false},   {"IN.CFG[u]", 16, 16, false},
      {"IN.CFG[4]", 16, 4, true},     {"IN.CFG[u12]", 16, 12, false},
      {"IN.CFG[n100]", 4, 4, false},
  };
  writeBytes("IN.CFG", "A\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    for (OpenMode mode : {OpenMode::kInput, OpenMode::kOutput}) {
      platform_.setEnv("DDIN", c.value);
      LineFile file(run_, Binding::environment("UT-S-DDIN"), c.area);
      EXPECT_EQ(file.maxLength(), c.area);
      EXPECT_TRUE(file.expandsTabs());
      ASSERT_EQ(file.openFile(mode), FileStatus::ok());
      EXPECT_EQ(file.maxLength(), c.maxLength);
      EXPECT_EQ(file.expandsTabs(), c.expandsTabs);
      EXPECT_EQ(file.closeFile(), FileStatus::ok());
    }
  }
}

// The buffer holds 256 KiB; line ends, TABs and Ctrl-Z that straddle its
// edge must read as anywhere else.
TEST_F(LineFileTest, ReadsAcrossTheBufferEdge) {
  constexpr std::size_t kBuffer = 256 * 1024;
  for (std::size_t before : {kBuffer - 2, kBuffer - 1, kBuffer}) {
    SCOPED_TRACE(before);
    std::string filler(before, 'x');
    EXPECT_EQ(readAll(filler + "\r\nB\r\n", 8), (Records{"xxxxxxxx", "B"}));
    EXPECT_EQ(readAll(filler + "\r\fB", 8), (Records{"xxxxxxxx", "B"}));
    EXPECT_EQ(readAll(filler + kEnd + "B\r", 8), Records{"xxxxxxxx"});
  }
  // Short lines that each begin with a TAB, in every phase against the
  // edge of the buffer.
  for (std::size_t shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    std::string bytes(kBuffer - 9 - shift, 'x');
    Records expected{std::string(16, 'x')};
    for (int i = 0; i < 4; ++i) {
      bytes += "\r\n\tA";
      expected.push_back("        A");
    }
    EXPECT_EQ(readAll(bytes + "\r\n", 16), expected);
  }
}

TEST_F(LineFileTest, WritesLinesWithBlankCompression) {
  struct Case {
    const char* what;
    Records records;
    std::string bytes;
  };
  const std::string b20(20, ' ');
  const Case cases[] = {
      {"no line", {}, kEnd},
      {"A, 20 blanks, B", {"A" + b20 + "B"}, "A\t\t     B\r" + kEnd},
      {"A, 7 blanks, B", {"A       B"}, "A\tB\r" + kEnd},
      {"eight blanks then a byte", {"        B"}, "\tB\r" + kEnd},
      {"a group ending in two blanks", {"ABCDEF  X"}, "ABCDEF\tX\r" + kEnd},
      {"a group ending in one blank", {"ABCDEFG X"}, "ABCDEFG X\r" + kEnd},
      {"inner blanks of a group stay", {"ABC D   X"}, "ABC D\tX\r" + kEnd},
      {"blanks not at the end of a group stay", {"AB  CDEFGH"},
       "AB  CDEFGH\r" + kEnd},
      {"an apostrophe keeps the blanks", {"A'" + b20 + "B"},
       "A'" + b20 + "B\r" + kEnd},
      {"a quotation mark keeps the blanks", {"A\"" + b20 + "B"},
       "A\"" + b20 + "B\r" + kEnd},
      {"trailing blanks go", {"AB     "}, "AB\r" + kEnd},
      {"X, blanks, Y", {"X", "      ", "Y"}, "X\r\n\r\nY\r" + kEnd},
      {"an empty record", {""}, "\r" + kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(writeAll(c.records), c.bytes);
  }
}

TEST_F(LineFileTest, FormatsNAndUWriteBlanksAsTheyAre) {
  const std::string record = "A" + std::string(20, ' ') + "B   ";
  EXPECT_EQ(writeAll({record}, "OUT.CFG[n]"),
            "A" + std::string(20, ' ') + "B\r" + kEnd);
  EXPECT_EQ(writeAll({record, "  "}, "OUT.CFG[u]"),
            record + "\r\n  \r" + kEnd);
  // The line length of the option group cuts before the blanks go.
  EXPECT_EQ(writeAll({"AB  CDEF"}, "OUT.CFG[n4]"), "AB\r" + kEnd);
  EXPECT_EQ(writeAll({"ABCDEFGH"}, "OUT.CFG[u4]"), "ABCD\r" + kEnd);
  EXPECT_EQ(writeAll({"ABCDEFGH"}, "OUT.CFG", 6), "ABCDEF\r" + kEnd);
}

// A padded write gives the bytes of writing the padded record itself.
TEST_F(LineFileTest, PaddedWriteEqualsWritingThePaddedRecord) {
  for (const char* value : {"OUT.CFG", "OUT.CFG[n]", "OUT.CFG[u]",
                            "OUT.CFG[u12]"}) {
    SCOPED_TRACE(value);
    const std::vector<std::string> texts = {"A      B  ", "",
                                            "ABCDEFGHIJKLMNOPQRST"};
    std::vector<std::string> padded;
    for (const std::string& text : texts) {
      padded.push_back(text.size() >= 16
                           ? text
                           : text + std::string(16 - text.size(), ' '));
    }
    const std::string expected = writeAll(padded, value);
    platform_.setEnv("DDOUT", value);
    LineFile out(run_, Binding::environment("UT-S-DDOUT"), 2048);
    out.openFile(OpenMode::kOutput);
    for (const std::string& text : texts) {
      EXPECT_EQ(out.writeRecordPadded(text, 16), FileStatus::ok());
    }
    out.closeFile();
    EXPECT_EQ(readBytes("OUT.CFG"), expected);
  }
}

TEST_F(LineFileTest, OutputEmptiesAnExistingFile) {
  writeBytes("OUT.CFG", std::string(5000, 'z'));
  EXPECT_EQ(writeAll({"A"}), "A\r" + kEnd);
}

TEST_F(LineFileTest, ShortWritesStillWriteEveryByte) {
  platform_.limitWrites(7);
  Records records;
  std::string bytes;
  for (int i = 0; i < 5000; ++i) {
    records.push_back("LINE " + std::to_string(i));
    bytes += (i == 0 ? "" : "\n") + records.back() + "\r";
  }
  EXPECT_EQ(writeAll(records), bytes + kEnd);
}

// Property: a record of printable bytes and blanks written in format t and
// read back is the record less its trailing blanks.
TEST_F(LineFileTest, RoundTripOfRandomRecords) {
  std::mt19937 random(20240601);
  Records written;
  Records expected;
  for (int i = 0; i < 2000; ++i) {
    std::size_t length = random() % 90;
    if (i % 50 == 0) length = 2048;
    std::string record;
    while (record.size() < length) {
      if (random() % 2 == 0) {
        record.append(std::min<std::size_t>(random() % 20,
                                            length - record.size()), ' ');
      } else {
        // Printable bytes, quotes rarely so most records are compressed.
        char c = static_cast<char>(0x21 + random() % 94);
        if ((c == '\'' || c == '"') && random() % 8 != 0) c = 'Q';
        record += c;
      }
    }
    written.push_back(record);
    std::size_t end = record.find_last_not_of(' ');
    expected.push_back(end == std::string::npos ? "" : record.substr(0, end + 1));
  }
  std::string bytes = writeAll(written);
  EXPECT_LT(bytes.size(), [&] {
    std::size_t total = 0;
    for (const auto& r : expected) total += r.size() + 2;
    return total;
  }()) << "blank compression never happened";
  EXPECT_EQ(readAll(bytes, 2048), expected);
}

// The writing rules of format t, group by group, as a model.
std::string modelWrite(const Records& records, std::size_t maxLength) {
  std::string bytes;
  bool first = true;
  for (const std::string& record : records) {
    std::string line = record.substr(0, maxLength);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.find_first_of("'\"") == std::string::npos) {
      std::string packed;
      std::size_t start = 0;
      for (; start + 8 < line.size(); start += 8) {
        std::string group = line.substr(start, 8);
        if (group[6] == ' ' && group[7] == ' ') {
          group.erase(group.find_last_not_of(' ') + 1);
          group += '\t';
        }
        packed += group;
      }
      line = packed + line.substr(start);
    }
    bytes += (first ? "" : "\n") + line + "\r";
    first = false;
  }
  return bytes + "\x1A";
}

// Random records and files from the bytes that matter to the rules: blanks
// in runs, both quotes and the bytes a quick quote test may confuse with
// them, TAB, the line-end bytes, Ctrl-Z, other control bytes and bytes
// above 0x7F.
std::string randomText(std::mt19937& random, std::size_t length,
                       std::string_view alphabet) {
  std::string text;
  while (text.size() < length) {
    if (random() % 3 == 0) {
      text.append(std::min<std::size_t>(1 + random() % 12, length - text.size()),
                  ' ');
    } else {
      text += alphabet[random() % alphabet.size()];
    }
  }
  return text;
}

TEST_F(LineFileTest, WritesWhatTheRulesGive) {
  std::mt19937 random(77);
  // Mostly letters, so that most lines have no quote.
  const std::string alphabet = std::string(40, 'A') + "#&'\"!%()\x01\x7F\x80\xFF\t";
  for (std::size_t maxLength : {std::size_t{2048}, std::size_t{13}}) {
    SCOPED_TRACE(maxLength);
    Records records;
    for (int i = 0; i < 3000; ++i) {
      std::size_t length = random() % 70;
      if (i % 100 == 0) length = 2048;
      records.push_back(randomText(random, length, alphabet));
    }
    EXPECT_EQ(writeAll(records, "OUT.CFG", maxLength),
              modelWrite(records, maxLength));
  }
}

TEST_F(LineFileTest, ReadsWhatTheRulesGive) {
  std::mt19937 random(78);
  // Short lines thick with control bytes, and lines of some tens of
  // characters with a TAB or another control byte now and then, as
  // configurations have them.
  const std::string alphabets[] = {
      std::string(30, 'A') + std::string(6, '\r') + "\n\n\f\t\t\x1B\x01\x80\xFF",
      std::string(200, 'A') + std::string(150, ' ') + std::string(6, '\r') +
          "\n\n\n\f\t\t\t\x01\x80\xFF"};
  struct Case {
    std::size_t bytes;
    std::size_t area;
    const char* value;
    bool expandTabs;
  };
  // Files beyond the 256 KiB buffer cross its edge at random places.
  const Case cases[] = {
      {4000, 2048, "IN.CFG", true},   {4000, 9, "IN.CFG", true},
      {4000, 16, "IN.CFG[5]", true},  {4000, 16, "IN.CFG[n]", false},
      {700000, 2048, "IN.CFG", true}, {700000, 17, "IN.CFG[u]", false},
  };
  for (const std::string& alphabet : alphabets) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.value) + " " + std::to_string(c.area) + " " +
                   std::to_string(alphabet.size()));
      std::string bytes = randomText(random, c.bytes, alphabet);
      std::size_t area = std::string_view(c.value) == "IN.CFG[5]" ? 5 : c.area;
      EXPECT_EQ(readAll(bytes, c.area, c.value),
                modelRead(bytes, area, c.expandTabs));
      // A Ctrl-Z ends the data wherever it stands.
      std::string cut = bytes.substr(0, c.bytes / 2) + "\x1A" + bytes;
      EXPECT_EQ(readAll(cut, c.area, c.value),
                modelRead(cut, area, c.expandTabs));
    }
  }
}

// A line longer than the output buffer goes through it in pieces.
TEST_F(LineFileTest, RoundTripOfALineLongerThanTheBuffer) {
  std::string record;
  while (record.size() < 300 * 1024) record += "AB      ";
  record += "END";
  std::string expected;
  for (std::size_t i = 0; i < 300 * 1024 / 8; ++i) expected += "AB\t";
  expected += "END\r\nNEXT\r" + kEnd;
  // Compared whole, but not printed whole when they differ.
  EXPECT_TRUE(writeAll({record, "NEXT"}, "OUT.CFG", record.size()) ==
              expected);
}

TEST_F(LineFileTest, ReopensFromTheStart) {
  writeBytes("IN.CFG", "A\r\nB\r\n");
  platform_.setEnv("DDIN", "IN.CFG");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 8);
  EXPECT_EQ(in.boundName(), "");
  for (int pass = 0; pass < 2; ++pass) {
    in.openFile(OpenMode::kInput);
    EXPECT_EQ(in.readNext(), FileStatus::ok());
    EXPECT_EQ(in.record(), "A");
    in.closeFile();
    EXPECT_EQ(in.boundName(), "IN.CFG");
  }
}

// An input read twice is read the second time from the descriptor of the
// first pass, so a file renamed over its name meanwhile changes nothing.
TEST_F(LineFileTest, ReadsTwiceFromTheSameFile) {
  std::string bytes;
  Records records;
  for (int i = 0; records.size() < 30000; ++i) {  // past the buffer's edge
    records.push_back("LINE " + std::to_string(i));
    bytes += records.back() + "\r\n";
  }
  writeBytes("IN.CFG", bytes + kEnd + "AFTER THE END\r\n");
  writeBytes("NEW.CFG", "NEW\r\n");
  platform_.setEnv("DDIN", "IN.CFG");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
  EXPECT_EQ(in.openToReadTwice(), FileStatus::ok());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    Records read;
    while (in.readNext() == FileStatus::ok()) read.emplace_back(in.record());
    EXPECT_EQ(in.readNext(), FileStatus::endOfData());
    EXPECT_EQ(read, records);
    EXPECT_EQ(in.closeFile(), FileStatus::ok());
    if (pass == 0) {
      ASSERT_EQ(::rename("NEW.CFG", "IN.CFG"), 0);
      EXPECT_EQ(in.reopenFromStart(), FileStatus::ok());
    }
  }
  // The same bytes written again in place are the same records.
  writeBytes("IN.CFG", "A\r\n");
  in.openToReadTwice();
  while (in.readNext().isOk()) {
  }
  in.closeFile();
  writeBytes("IN.CFG", "A\r\n");
  in.reopenFromStart();
  EXPECT_EQ(in.readNext(), FileStatus::ok());
  EXPECT_EQ(in.readNext(), FileStatus::endOfData());
  in.closeFile();
}

// A first pass limited to the lines' first columns reads those columns
// as a whole read would (TABs expanded), ends the data where a whole read
// does, and leaves the second pass whole; a change past the columns read
// is still a change.
TEST_F(LineFileTest, LimitedReadsGiveTheFirstColumnsOfEachLine) {
  const std::string bytes =
      "ENTPRN: P1\tX\r\n"                 // a TAB within the columns
      "ENTDPR: P2      AND A LONG TAIL\r\n"
      "\tAB\r"                             // a CR alone
      "LINE WITH\tA TAB PAST COLUMN 8\n"   // a LF alone is no line end
      "\r\fMORPRO? N  CUT\x1A BY THE END\r\n"
      "NEVER READ\r\n";
  const Records whole = {"ENTPRN: P1      X",
                         "ENTDPR: P2      AND A LONG TAIL",
                         "        AB",
                         "LINE WITH       A TAB PAST COLUMN 8\n",
                         "MORPRO? N  CUT"};
  const Records limited = {"ENTPRN: P1      ", "ENTDPR: P2      ",
                           "        AB", "LINE WITH       ",
                           "MORPRO? N  CUT"};
  writeBytes("IN.CFG", bytes);
  platform_.setEnv("DDIN", "IN.CFG");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 64);
  in.openToReadTwice();
  in.limitRecords(16);
  Records read;
  while (in.readNext().isOk()) {
    EXPECT_EQ(std::string(in.area()),
              std::string(in.record()) +
                  std::string(64 - in.record().size(), ' '));
    read.emplace_back(in.record());
  }
  EXPECT_EQ(read, limited);
  in.closeFile();
  in.reopenFromStart();
  read.clear();
  while (in.readNext().isOk()) read.emplace_back(in.record());
  EXPECT_EQ(read, whole);
  in.closeFile();
}

TEST_F(LineFileTest, ReadsACharacterDevice) {
  platform_.setEnv("DDIN", "/dev/null");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 8);
  EXPECT_EQ(in.openFile(OpenMode::kInput), FileStatus::ok());
  EXPECT_EQ(in.readNext(), FileStatus::endOfData());
}

TEST_F(LineFileTest, BindsThroughEitherName) {
  writeBytes("ONE.CFG", "ONE\r");
  writeBytes("TWO.CFG", "TWO\r");
  platform_.setEnv("DDIN", "ONE.CFG");
  {
    LineFile in(run_, Binding::environment("UT-S-DDIN"), 8);
    in.openFile(OpenMode::kInput);
    in.readNext();
    EXPECT_EQ(in.record(), "ONE");
    EXPECT_EQ(in.boundName(), "ONE.CFG");
    in.closeFile();
  }
  platform_.setEnv("UT-S-DDIN", "./TWO.CFG[t] more");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 8);
  in.openFile(OpenMode::kInput);
  in.readNext();
  EXPECT_EQ(in.record(), "TWO");
  EXPECT_EQ(in.boundName(), "TWO.CFG");
  in.closeFile();
}

// A fatal status ends the run with the report on standard error.
using LineFileDeathTest = LineFileTest;

TEST_F(LineFileDeathTest, ALimitedFirstPassStillSeesEveryByte) {
  platform_.setEnv("DDIN", "IN.CFG");
  writeBytes("IN.CFG", "ENTPRN: P1      FIRST\r\n");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 64);
  in.openToReadTwice();
  in.limitRecords(16);
  while (in.readNext().isOk()) {
  }
  in.closeFile();
  writeBytes("IN.CFG", "ENTPRN: P1      OTHER\r\n");
  in.reopenFromStart();
  EXPECT_FATAL(while (in.readNext().isOk()) {}, kProgram,
               "BQ: File status 97 on IN.CFG");
}

// The bytes as they stand, for a reader with rules of its own; a read
// that fails ends the run as a readNext that fails does.
TEST_F(LineFileDeathTest, ReadsBytesAsTheyStand) {
  const std::string bytes = "A\tB\r\n\x1A" "C\n";
  writeBytes("IN.CFG", bytes);
  LineFile in(run_, Binding::literal("IN.CFG"), 16);
  in.openFile(OpenMode::kInput);
  std::string read;
  char buffer[3];
  for (std::size_t n; (n = in.readBytes(buffer, sizeof buffer)) > 0;) {
    read.append(buffer, n);
  }
  EXPECT_EQ(read, bytes);
  in.closeFile();
  in.openFile(OpenMode::kInput);
  platform_.failCall(Call::kRead, EIO);
  EXPECT_FATAL(in.readBytes(buffer, sizeof buffer), kProgram,
               "BQ: File status 97 on IN.CFG");
}

TEST_F(LineFileDeathTest, BindingFailures) {
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
  EXPECT_FATAL(in.openFile(OpenMode::kInput), kProgram, "BQ: File status 92 on <UNOPENED-FILE>");
  struct Case {
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"", "BQ: File status 94 on <UNOPENED-FILE>"},
      {" IN.CFG", "BQ: File status 94 on <UNOPENED-FILE>"},
      {"IN.CFG[q]", "BQ: File status 94 on <UNOPENED-FILE>"},
      {"IN.CFG[n", "BQ: File status 94 on <UNOPENED-FILE>"},
      {"*.CFG", "BQ: File status 94 on <UNOPENED-FILE>"},
      {"IN?.CFG", "BQ: File status 94 on <UNOPENED-FILE>"},
      {"missing.cfg", "BQ: File status 92 on MISSING.CFG"},
      {"nodir/in.cfg", "BQ: File status 92 on IN.CFG"},
      {"IN.CFG/x", "BQ: File status 92 on X"},
      {"adir", "BQ: File status 97 on ADIR"},
  };
  writeBytes("IN.CFG", "A\r");
  ::mkdir("adir", 0777);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    platform_.setEnv("DDIN", c.value);
    EXPECT_FATAL(in.openFile(OpenMode::kInput), kProgram, c.message);
  }
  platform_.setEnv("DDOUT", "adir");
  LineFile out(run_, Binding::environment("UT-S-DDOUT"), 16);
  EXPECT_FATAL(out.openFile(OpenMode::kOutput), kProgram, "BQ: File status 97 on ADIR");
}

// An input that cannot be read again from its start is refused at once,
// named by its last name component.
TEST_F(LineFileDeathTest, InputReadTwiceMustBeReadableAgain) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "A\r\n", 3), 3);
  const std::string pipeName = std::to_string(pipeFds[0]);
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
  platform_.setEnv("DDIN", "/dev/fd/" + pipeName);
  EXPECT_FATAL(in.openToReadTwice(), kProgram, "BQ: File status 94 on " + pipeName);
  platform_.failCall(Call::kPread, EIO);
  EXPECT_FATAL(in.openToReadTwice(), kProgram, "BQ: File status 97 on " + pipeName);
  platform_.clearFaults();
  platform_.setEnv("DDIN", "/dev/null");
  EXPECT_FATAL(in.openToReadTwice(), kProgram, "BQ: File status 94 on NULL");
  // Read once, the same pipe is as good as a file.
  platform_.setEnv("DDIN", "/dev/fd/" + pipeName);
  ::close(pipeFds[1]);
  EXPECT_EQ(in.openFile(OpenMode::kInput), FileStatus::ok());
  EXPECT_EQ(in.readNext(), FileStatus::ok());
  EXPECT_EQ(in.record(), "A");
  in.closeFile();
  ::close(pipeFds[0]);
}

// A second pass that meets other bytes than the first ends the run when it
// finds the end of the data.
TEST_F(LineFileDeathTest, SecondPassMustMeetTheBytesOfTheFirst) {
  const std::string original = "ONE\r\nTWO\r\n" + kEnd + "TAIL";
  struct Case {
    const char* what;
    std::string changed;
  };
  const Case cases[] = {
      {"a byte changed in place", "ONE\r\nTWX\r\n" + kEnd + "TAIL"},
      {"the end mark gone", "ONE\r\nTWO\r\nTAIL"},
      {"a line added", "ONE\r\nTWO\r\nTHREE\r\n" + kEnd},
      {"cut short", "ONE\r\n"},
      {"emptied", ""},
  };
  platform_.setEnv("DDIN", "IN.CFG");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes("IN.CFG", original);
    LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
    in.openToReadTwice();
    while (in.readNext().isOk()) {
    }
    in.closeFile();
    // Written in place through the same file, as an editor that saves
    // over its file does.
    writeBytes("IN.CFG", c.changed);
    in.reopenFromStart();
    EXPECT_FATAL(while (in.readNext().isOk()) {}, kProgram, "BQ: File status 97 on IN.CFG");
  }
  // Bytes after the end of the data are no records: changing them is no
  // change.
  writeBytes("IN.CFG", original);
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
  in.openToReadTwice();
  while (in.readNext().isOk()) {
  }
  in.closeFile();
  writeBytes("IN.CFG", "ONE\r\nTWO\r\n" + kEnd + "OTHER TAIL");
  in.reopenFromStart();
  EXPECT_EQ(in.readNext(), FileStatus::ok());
  EXPECT_EQ(in.readNext(), FileStatus::ok());
  EXPECT_EQ(in.readNext(), FileStatus::endOfData());
  // A read error of the second pass is a read error.
  in.closeFile();
  EXPECT_FATAL(in.reopenFromStart(), kProgram, "BQ: File status 95 on IN.CFG");
  in.openToReadTwice();
  in.closeFile();
  in.reopenFromStart();
  platform_.failCall(Call::kPread, EIO);
  EXPECT_FATAL(in.readNext(), kProgram, "BQ: File status 97 on IN.CFG");
  platform_.clearFaults();
  in.closeFile();
  // Only a file opened to be read twice reopens from its start.
  LineFile once(run_, Binding::environment("UT-S-DDIN"), 16);
  once.openFile(OpenMode::kInput);
  EXPECT_FATAL(once.reopenFromStart(), kProgram, "BQ: File status 95 on IN.CFG");
  once.closeFile();
  EXPECT_FATAL(once.reopenFromStart(), kProgram, "BQ: File status 95 on IN.CFG");
}

TEST_F(LineFileDeathTest, OperationsInTheWrongMode) {
  writeBytes("in.cfg", "A\r");
  platform_.setEnv("DDIN", "in.cfg");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
  EXPECT_FATAL(in.readNext(), kProgram, "BQ: File status 95 on <UNOPENED-FILE>");
  EXPECT_FATAL(in.openFile(OpenMode::kUpdate), kProgram, "BQ: File status 95 on <UNOPENED-FILE>");
  in.openFile(OpenMode::kInput);
  EXPECT_FATAL(in.openFile(OpenMode::kInput), kProgram, "BQ: File status 95 on IN.CFG");
  EXPECT_FATAL(in.writeRecord("A"), kProgram, "BQ: File status 95 on IN.CFG");
  in.closeFile();
  EXPECT_FATAL(in.readNext(), kProgram, "BQ: File status 95 on IN.CFG");
  EXPECT_FATAL(in.closeFile(), kProgram, "BQ: File status 95 on IN.CFG");
}

TEST_F(LineFileDeathTest, SystemErrorsMapToStatuses) {
  struct Case {
    Call call;
    int error;
    const char* status;
  };
  const Case cases[] = {
      {Call::kOpen, EACCES, "91"},  {Call::kOpen, EPERM, "91"},
      {Call::kOpen, EMFILE, "91"},  {Call::kOpen, ENFILE, "91"},
      {Call::kOpen, ENOENT, "92"},  {Call::kOpen, ENOTDIR, "92"},
      {Call::kOpen, ENAMETOOLONG, "94"}, {Call::kOpen, ENOMEM, "96"},
      {Call::kOpen, EIO, "97"},     {Call::kFstat, EIO, "97"},
      {Call::kRead, EIO, "97"},     {Call::kRead, ENOMEM, "96"},
  };
  writeBytes("IN.CFG", "A\r");
  platform_.setEnv("DDIN", "IN.CFG");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " " + std::to_string(c.error));
    const std::string message = std::string("BQ: File status ") + c.status + " on IN.CFG";
    platform_.failCall(c.call, c.error);
    LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
    if (c.call == Call::kRead) {
      in.openFile(OpenMode::kInput);
      EXPECT_FATAL(in.readNext(), kProgram, message);
    } else {
      EXPECT_FATAL(in.openFile(OpenMode::kInput), kProgram, message);
    }
    platform_.clearFaults();
    if (in.isOpen()) in.closeFile();
  }
}

// A full disk shows at the write that fills the buffer, or at the close.
TEST_F(LineFileDeathTest, FullDiskIsStatus34) {
  platform_.setEnv("DDOUT", "OUT.CFG");
  for (int error : {ENOSPC, EDQUOT}) {
    platform_.failCall(Call::kWrite, error);
    LineFile out(run_, Binding::environment("UT-S-DDOUT"), 2048);
    out.openFile(OpenMode::kOutput);
    out.writeRecord("A LINE");
    EXPECT_FATAL(out.closeFile(), kProgram, "BQ: File status 34 on OUT.CFG");
    const std::string line(2000, 'x');
    EXPECT_FATAL(for (int i = 0; i < 1000; ++i) out.writeRecord(line), kProgram, "BQ: File status 34 on OUT.CFG");
    platform_.clearFaults();
    out.closeFile();
  }
  platform_.failCall(Call::kClose, EIO);
  LineFile out(run_, Binding::environment("UT-S-DDOUT"), 2048);
  out.openFile(OpenMode::kOutput);
  EXPECT_FATAL(out.closeFile(), kProgram, "BQ: File status 97 on OUT.CFG");
}

// Another file's fatal report ends the run while an output holds lines not
// yet written: the output keeps what has room, and a full disk then adds
// no second report.
TEST_F(LineFileDeathTest, FullDiskAfterAnotherFatalReportIsNotReportedAgain) {
  struct Case {
    const char* what;
    int skip;         // writes that succeed before the disk is full
    long limit;       // the most bytes a write takes, 0 for any
    const char* left; // OUT.CFG afterwards
  };
  const Case cases[] = {
      {"room for all", 99, 0, "A LINE\r\x1A"},
      {"room for nothing", 0, 0, ""},
      {"room for part of the lines", 1, 3, "A L"},
      {"room for the lines, not the Ctrl-Z", 1, 7, "A LINE\r"},
  };
  platform_.setEnv("DDOUT", "OUT.CFG");
  platform_.setEnv("DDIN", "MISSING.CFG");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineFile out(run_, Binding::environment("UT-S-DDOUT"), 2048);
    out.openFile(OpenMode::kOutput);
    out.writeRecord("A LINE");
    platform_.failCall(Call::kWrite, ENOSPC, c.skip);
    platform_.limitWrites(c.limit);
    LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
    EXPECT_FATAL(in.openFile(OpenMode::kInput), kProgram, "BQ: File status 92 on MISSING.CFG");
    EXPECT_EQ(readBytes("OUT.CFG"), std::string(c.left));
    platform_.clearFaults();
    out.closeFile();
  }
}

TEST_F(LineFileDeathTest, OutputMustNotBeTheOpenInput) {
  writeBytes("IN.CFG", "KEEP\r");
  ASSERT_EQ(::link("IN.CFG", "LINKED.CFG"), 0);
  platform_.setEnv("DDIN", "IN.CFG");
  LineFile in(run_, Binding::environment("UT-S-DDIN"), 16);
  in.openFile(OpenMode::kInput);
  LineFile out(run_, Binding::environment("UT-S-DDOUT"), 16);
  struct Case {
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"IN.CFG", "BQ: File status 91 on IN.CFG"},
      {"./IN.CFG", "BQ: File status 91 on IN.CFG"},
      {"LINKED.CFG[n]", "BQ: File status 91 on LINKED.CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    platform_.setEnv("DDOUT", c.value);
    EXPECT_FATAL(out.openOutputDistinctFrom(in), kProgram, c.message);
  }
  EXPECT_EQ(readBytes("IN.CFG"), "KEEP\r");
  platform_.setEnv("DDOUT", "OUT.CFG");
  EXPECT_EQ(out.openOutputDistinctFrom(in), FileStatus::ok());
  out.closeFile();
  EXPECT_EQ(readBytes("OUT.CFG"), kEnd);
}

}  // namespace
}  // namespace zim
