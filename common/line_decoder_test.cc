// SPDX-License-Identifier: MIT

#include "common/line_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/line_model.h"

namespace zim {
namespace {

using Records = std::vector<std::string>;
using Stop = LineDecoder::Stop;

// Reads every record of `bytes` as the line file does, handing the decoder
// spans of the sizes `nextSpan` gives (at least 1). Each record must leave
// the whole area equal to the record padded with blanks.
Records decodeAll(LineDecoder& decoder, std::string_view bytes,
                  const std::function<std::size_t()>& nextSpan) {
  Records records;
  std::size_t at = 0;
  std::size_t spanEnd = 0;
  auto span = [&] {
    if (at == spanEnd) spanEnd = std::min(bytes.size(), at + nextSpan());
    return bytes.substr(at, spanEnd - at);
  };
  while (at < bytes.size() && bytes[at] != LineDecoder::kCtrlZ) {
    decoder.startRecord();
    for (;;) {
      const LineDecoder::Step step = decoder.take(span());
      at += step.used;
      if (step.stop != Stop::kMore || at == bytes.size()) break;
    }
    const std::size_t length = decoder.finishRecord();
    const std::string record(decoder.record());
    EXPECT_EQ(record.size(), length);
    EXPECT_EQ(std::string(decoder.area()),
              record + std::string(decoder.area().size() - length, ' '));
    records.push_back(record);
  }
  return records;
}

struct Rules {
  std::size_t area;
  std::size_t maxLength;
  bool expandTabs;
};

// A decoder under `rules`, over an area of its own that it must blank,
// and what the model reads by the same rules.
struct RuledDecoder {
  explicit RuledDecoder(const Rules& r)
      : rules(r), area(r.area, '?'), decoder(area.data(), area.size()) {
    decoder.setRules(r.maxLength, r.expandTabs);
  }
  std::string what() const {
    return std::to_string(rules.area) + "/" + std::to_string(rules.maxLength) +
           (rules.expandTabs ? " t" : " n");
  }
  Records model(std::string_view bytes) const {
    return test::modelRead(bytes, std::min(rules.area, rules.maxLength),
                           rules.expandTabs);
  }

  Rules rules;
  std::string area;
  LineDecoder decoder;
};

// Every way of cutting the bytes in two, and spans of one byte, give the
// records of the rules; so do random cuts of random files.
TEST(LineDecoderTest, GivesTheSameRecordsHoweverTheBytesAreCut) {
  const std::string longLine(40, 'L');
  const std::string files[] = {
      "A\rB\r\nC\r\fD\r\n\r\nE",
      "A\r\n\nB\r\r\nC\n\fD",
      "AB\tC\t\tD\r\n\tX\r",
      "ABCDEFG\tZ\rABCDEFGH\tZ\rABCDEFGHIJ\tZ\r",
      longLine + "\r\n" + longLine + "\tX\x01\r\nSHORT\r\n",
      "\x1B[1A\x01\f\x7F\x80\xFF\r\nAB\x1A" "CD\r\n",
      "ONE\r\n\x1A" "TWO\r\n",
      "LAST WITHOUT CR",
      // Long runs of bytes with the high bit set are ordinary bytes; a
      // control character at any place of a run of 16 stops it.
      std::string(20, '\x80') + std::string(20, '\xFF') + "\x1F\t" +
          std::string(17, '\xA0') + "\x7F" + longLine + "\r\n" +
          std::string(15, 'Q') + "\x1A",
      longLine + "\r" + longLine.substr(0, 33) + "\n" + longLine + "\x1A",
  };
  const Rules rules[] = {
      {16, 16, true}, {16, 16, false}, {8, 8, true}, {9, 9, true},
      {64, 5, true},  {16, 100, true}, {1, 1, true},
  };
  for (const Rules& r : rules) {
    RuledDecoder ruled(r);
    SCOPED_TRACE(ruled.what());
    LineDecoder& decoder = ruled.decoder;
    for (const std::string& bytes : files) {
      SCOPED_TRACE(bytes);
      const Records expected = ruled.model(bytes);
      for (std::size_t cut = 1; cut <= bytes.size(); ++cut) {
        bool first = true;
        EXPECT_EQ(decodeAll(decoder, bytes,
                            [&] {
                              const std::size_t size =
                                  first ? cut : bytes.size();
                              first = false;
                              return size;
                            }),
                  expected)
            << "cut at " << cut;
      }
      EXPECT_EQ(decodeAll(decoder, bytes, [] { return 1; }), expected);
    }
  }
  std::mt19937 random(91);
  const std::string alphabet =
      std::string(30, 'A') + std::string(8, ' ') + "\r\r\r\r\n\n\f\t\t\x1A\x01\xFF";
  for (int i = 0; i < 300; ++i) {
    std::string bytes;
    for (std::size_t n = random() % 400; n > 0; --n) {
      bytes += alphabet[random() % (i % 2 == 0 ? alphabet.size() - 3
                                               : alphabet.size())];
    }
    RuledDecoder ruled(
        {1 + random() % 40, 1 + random() % 50, random() % 2 == 0});
    EXPECT_EQ(
        decodeAll(ruled.decoder, bytes, [&] { return 1 + random() % 24; }),
        ruled.model(bytes))
        << bytes;
  }
}

// A line taken whole gives the record of the rules, over runs of 16 bytes
// cut by TABs, at the end of a small area and at a record cut short; the
// area is the record padded with blanks whatever the records before it
// (longer ones, one left under way) left there.
TEST(LineDecoderTest, TakesAWholeLineAsTheRulesGive) {
  std::mt19937 random(92);
  const std::string alphabet =
      std::string(20, 'A') + std::string(6, ' ') + "\t\t\t\x01\n\f\xFF";
  for (int i = 0; i < 200; ++i) {
    RuledDecoder ruled(
        {1 + random() % 40, 1 + random() % 50, random() % 4 != 0});
    SCOPED_TRACE(ruled.what());
    LineDecoder& decoder = ruled.decoder;
    for (int j = 0; j < 20; ++j) {
      std::string line;
      for (std::size_t n = random() % 80; n > 0; --n) {
        line += alphabet[random() % alphabet.size()];
      }
      SCOPED_TRACE(line);
      if (random() % 5 == 0) {
        decoder.startRecord();
        decoder.take(std::string(30, 'U'));
      }
      // The bytes after the line are read, not taken.
      const std::string held = line + "\r" + std::string(15, '#');
      const std::size_t length =
          decoder.takeLine(std::string_view(held).substr(0, line.size()));
      const Records expected = ruled.model(line + "\r");
      ASSERT_EQ(expected.size(), 1u);
      EXPECT_EQ(std::string(decoder.record()), expected[0]);
      EXPECT_EQ(length, expected[0].size());
      EXPECT_EQ(std::string(decoder.area()),
                expected[0] + std::string(ruled.rules.area - expected[0].size(),
                                          ' '));
    }
  }
}

// take() tells how many bytes it used and why it stopped.
TEST(LineDecoderTest, TellsWhereAndWhyARecordStopped) {
  struct Case {
    const char* what;
    std::vector<std::string> spans;
    std::vector<LineDecoder::Step> steps;
    std::string record;
  };
  const Case cases[] = {
      {"CR LF, and the next line stays", {"AB\r\nC"}, {{4, Stop::kLineEnd}},
       "AB"},
      {"CR FF", {"AB\r\fC"}, {{4, Stop::kLineEnd}}, "AB"},
      {"CR, then another CR", {"AB\r\rC"}, {{3, Stop::kLineEnd}}, "AB"},
      {"a Ctrl-Z stays unused", {"AB\x1A\r\n"}, {{2, Stop::kDataEnd}}, "AB"},
      {"the record goes on", {"ABCD", "EF\r\n"},
       {{4, Stop::kMore}, {4, Stop::kLineEnd}}, "ABCDEF"},
      {"a CR at the span's end waits for a LF", {"AB\r", "", "\nC"},
       {{3, Stop::kMore}, {0, Stop::kMore}, {1, Stop::kLineEnd}}, "AB"},
      {"a CR at the span's end, then no LF", {"AB\r", "C\r"},
       {{3, Stop::kMore}, {0, Stop::kLineEnd}}, "AB"},
      {"an overlong line is skipped to its CR", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "\r\nX"},
       {{26, Stop::kMore}, {2, Stop::kLineEnd}}, "ABCDEFGHIJ"},
  };
  std::string area(10, '?');
  LineDecoder decoder(area.data(), area.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    decoder.startRecord();
    for (std::size_t i = 0; i < c.spans.size(); ++i) {
      const LineDecoder::Step step = decoder.take(c.spans[i]);
      EXPECT_EQ(step.used, c.steps[i].used) << "span " << i;
      EXPECT_EQ(step.stop, c.steps[i].stop) << "span " << i;
    }
    EXPECT_EQ(decoder.finishRecord(), c.record.size());
    EXPECT_EQ(std::string(decoder.area()),
              c.record + std::string(10 - c.record.size(), ' '));
  }
}

// A record begun and dropped leaves nothing in the next one.
TEST(LineDecoderTest, StartingARecordDropsTheOneUnderWay) {
  std::string area(16, '?');
  LineDecoder decoder(area.data(), area.size());
  EXPECT_EQ(decoder.area(), std::string(16, ' '));
  decoder.startRecord();
  decoder.take("ABCDEFGHIJKL\r");
  decoder.startRecord();
  EXPECT_EQ(decoder.take("\nXY\r\n").stop, Stop::kLineEnd);
  EXPECT_EQ(decoder.finishRecord(), 3u);
  EXPECT_EQ(std::string(decoder.area()), "\nXY" + std::string(13, ' '));
}

}  // namespace
}  // namespace zim
