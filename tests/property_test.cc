// SPDX-License-Identifier: MIT
// Invariants over random configurations, each from a fixed seed so that a
// failure repeats:
//
//   - the PRO reorganizers account for every record: RECORDS OUT plus
//     RECORDS DELETED is RECORDS IN, the input's records, and RECORDS OUT
//     is the output's records;
//   - ZIMREEXE writes every input record once, apart from the records it
//     replaces by "ADDADI? yes" and the "SEEONE? " and "ENTODN: " records
//     beyond the second of a run;
//   - every program reads each reorganizer's output again without a
//     library error;
//   - on any bytes at all, a program ends with 0, 16, 64 or 99, writes to
//     standard error only with 99, and leaves no sort work file after 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/line_model.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

using Lines = std::vector<std::string>;

// The records of a configuration file as a format "t" reader gives them,
// less trailing blanks.
Lines readRecords(std::string_view bytes) {
  Lines records = test::modelRead(bytes, std::string::npos, true);
  for (std::string& record : records) {
    while (!record.empty() && record.back() == ' ') record.pop_back();
  }
  return records;
}

bool hasTag(std::string_view record, std::string_view tag) {
  return record.substr(0, 8) == tag;
}

// A configuration of PROs, data items and other records, most of whose
// destinations lead to PROs that exist.
Lines randomConfig(std::mt19937& random) {
  auto pick = [&](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  const int pros = 1 + pick(40);
  auto proName = [&] { return "P" + std::to_string(pick(pros + 1)); };
  Lines lines;
  if (pick(3) != 0) lines.push_back("SYSNAM: TEST");
  for (int i = pick(4); i > 0; --i) lines.push_back("INIPRO: " + proName());
  for (int i = pick(3); i > 0; --i) lines.push_back("PRIPRO: " + proName());
  for (int item = pick(30); item > 0; --item) {
    lines.push_back("ADDADI? yes");
    lines.push_back("ENTDIN: D" + std::to_string(pick(50)));
    if (pick(2) == 0) {
      lines.push_back("ENTXPR: =D" + std::to_string(pick(50)) + "+D" +
                      std::to_string(pick(50)));
    }
  }
  for (int p = 0; p <= pros; ++p) {
    if (pick(20) == 0) continue;  // a PRO that destinations may miss
    lines.push_back("ENTPRN: P" + std::to_string(p));
    for (int d = pick(6); d > 0; --d) {
      static const char* const kTags[] = {"ENTDPR: ", "EPRINM: "};
      lines.push_back(kTags[pick(2)] + proName());
    }
    for (int r = pick(6); r > 0; --r) {
      static const char* const kTexts[] = {
          "SEEONE? yes", "ENTODN: D1", "DSPOUT: SHOW %D2 NOW",
          "LOPOUT: =D3", "MORPRO? yes", "ENTDIN: D9", "ADDADI? yes",
          "", "X", "COMMNT: it's a \"quoted\"   text"};
      lines.push_back(kTexts[pick(10)]);
    }
    if (pick(10) == 0) lines.push_back(std::string(pick(2100), 'L') + "Z");
  }
  return lines;
}

// Bytes of any kind, with the line ends, control bytes and tags of the
// suite, and lines of up to 5000 characters.
std::string randomBytes(std::mt19937& random) {
  auto pick = [&](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  static const char* const kPieces[] = {
      "ENTPRN: ", "ENTDPR: ", "EPRINM: ", "INIPRO: ", "PRIPRO: ",
      "MORPRO? ", "ENTDIN: ", "ENTDBN: ", "ENTDBR: ", "ENTXPR: ",
      "ENTODN: ", "DSPOUT: ", "LOPOUT: ", "ADDADI? ", "SEEONE? ",
      "\r",       "\n",       "\f",       "\x1A",     "\t",
      "P1",       "P2",       "=D1",      "%D2",      "\x87\x87"};
  std::string bytes;
  for (int n = pick(200); n > 0; --n) {
    switch (pick(4)) {
      case 0:
        bytes += kPieces[pick(25)];
        break;
      case 1:
        bytes += static_cast<char>(pick(256));
        break;
      case 2:
        bytes.append(static_cast<std::size_t>(pick(5001)),
                     static_cast<char>(' ' + pick(95)));
        break;
      default:
        bytes += kPieces[pick(15)];
        bytes += "P" + std::to_string(pick(5)) + "\r\n";
    }
  }
  return bytes;
}

struct Totals {
  long in = -1, deleted = -1, out = -1;
};

long totalAfter(const std::string& console, std::string_view label) {
  std::size_t at = console.find(label);
  if (at == std::string::npos) return -1;
  return std::stol(console.substr(at + label.size(), 8));
}

// Runs `program` on `input` and checks what any run must keep.
ProcessResult runChecked(const std::string& program, const std::string& input,
                         bool smallMemory, std::string* output = nullptr) {
  TempDir dir;
  dir.write("IN.CFG", input);
  Environment env = kInOut;
  if (smallMemory) env.emplace_back("ZIMSORT_MEMORY", kSpillingMemory);
  ProcessResult r = runProgram(programPath(program), env, dir.path());
  const int code = r.exitCode;
  EXPECT_TRUE(code == 0 || code == 16 || code == 64 || code == 99)
      << program << " exit code " << code;
  if (code != 99) {
    EXPECT_EQ(r.err, "") << program;
  }
  if (code == 0) {
    EXPECT_FALSE(dir.exists("ZIMREORG.TMP")) << program;
    EXPECT_FALSE(dir.exists("ZIMPREOR.$S1")) << program;
  }
  EXPECT_EQ(dir.read("IN.CFG"), input) << program;
  if (output != nullptr) *output = dir.read("OUT.CFG");
  return r;
}

// Every program reads `output` of `writer` again without a library error.
void expectReadableByAll(const std::string& output, const char* writer) {
  for (const char* program : kAllPrograms) {
    ProcessResult r = runChecked(program, output, false);
    EXPECT_NE(r.exitCode, 99)
        << program << " on the output of " << writer << visible(r.err);
  }
}

TEST(Property, ProReorganizersAccountForEveryRecord) {
  int completed = 0;  // runs that end with 0 and so show their totals
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const Lines lines = randomConfig(random);
    const std::string input = config(lines);
    for (const char* program : kProReorganizers) {
      SCOPED_TRACE(program);
      std::string output;
      ProcessResult r = runChecked(program, input, seed % 4 == 0, &output);
      EXPECT_NE(r.exitCode, 99) << visible(r.err);
      if (r.exitCode != 0) continue;
      ++completed;
      Totals t{totalAfter(r.out, "RECORDS IN:      "),
               totalAfter(r.out, "RECORDS DELETED: "),
               totalAfter(r.out, "RECORDS OUT:     ")};
      EXPECT_EQ(t.in, static_cast<long>(lines.size()));
      EXPECT_EQ(t.out + t.deleted, t.in);
      EXPECT_EQ(t.out, static_cast<long>(readRecords(output).size()));
      expectReadableByAll(output, program);
    }
  }
  // Most configurations have all their PROs; the invariant must have been
  // checked on them.
  EXPECT_GE(completed, 25);
}

// ZIMAREOR and ZIMPREOR differ only in the order of the PRO groups: on the
// same input they end the same way, show the same totals, and keep the
// same records (no PRO here is named "0" and seven blanks, the one name
// whose key in ZIMAREOR is the orphan key).
TEST(Property, BothReorganizersKeepTheSameRecords) {
  int compared = 0;
  for (std::uint32_t seed = 201; seed <= 225; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string input = config(randomConfig(random));
    std::string byName, byWalk;
    ProcessResult a = runChecked("ZIMAREOR", input, seed % 3 == 0, &byName);
    ProcessResult p = runChecked("ZIMPREOR", input, seed % 3 == 1, &byWalk);
    EXPECT_EQ(a.exitCode, p.exitCode);
    if (a.exitCode != 0 || p.exitCode != 0) continue;
    ++compared;
    for (std::string_view label :
         {"RECORDS IN:      ", "RECORDS DELETED: ", "RECORDS OUT:     ",
          "PROS IN:         ", "PROS DELETED:    ", "PROS OUT:        "}) {
      EXPECT_EQ(totalAfter(a.out, label), totalAfter(p.out, label)) << label;
    }
    Lines kept = readRecords(byName);
    Lines keptToo = readRecords(byWalk);
    std::sort(kept.begin(), kept.end());
    std::sort(keptToo.begin(), keptToo.end());
    EXPECT_EQ(kept, keptToo);
  }
  EXPECT_GE(compared, 10);
}

TEST(Property, DataReorganizerWritesEveryRecordOnce) {
  for (std::uint32_t seed = 101; seed <= 125; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const Lines lines = randomConfig(random);
    std::string output;
    ProcessResult r = runChecked("ZIMREEXE", config(lines), seed % 4 == 0,
                                 &output);
    ASSERT_EQ(r.exitCode, 0) << visible(r.err);

    // The records that stand just before an "ENTDIN: " record once a PRO
    // header or an "ENTODN: " record has been read (the first record of
    // the file counts as neither) are replaced by "ADDADI? yes".
    std::map<std::string, long> expected;
    bool proPartSeen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool replaced = i + 1 < lines.size() && proPartSeen &&
                            hasTag(lines[i + 1], "ENTDIN: ");
      // A record area holds 2048 characters of a line.
      ++expected[replaced ? "ADDADI? yes" : lines[i].substr(0, 2048)];
      if (i + 1 < lines.size() && (hasTag(lines[i + 1], "ENTPRN: ") ||
                                   hasTag(lines[i + 1], "ENTODN: "))) {
        proPartSeen = true;
      }
    }
    std::map<std::string, long> written;
    int run = 0;
    for (const std::string& record : readRecords(output)) {
      ++written[record];
      bool inRun = hasTag(record, "SEEONE? ") || hasTag(record, "ENTODN: ");
      run = inRun ? run + 1 : 0;
      EXPECT_LE(run, 2) << "a third record of a run: " << record;
    }
    for (const auto& [record, count] : expected) {
      bool droppable =
          hasTag(record, "SEEONE? ") || hasTag(record, "ENTODN: ");
      if (droppable) {
        EXPECT_LE(written[record], count) << record;
      } else {
        EXPECT_EQ(written[record], count) << record;
      }
    }
    for (const auto& [record, count] : written) {
      EXPECT_TRUE(expected.count(record)) << "not in the input: " << record;
    }
    expectReadableByAll(output, "ZIMREEXE");
  }
}

TEST(Property, AnyBytesEndWithAKnownExitCode) {
  for (std::uint32_t seed = 201; seed <= 225; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string input = randomBytes(random);
    for (const char* program : kAllPrograms) {
      ProcessResult r = runChecked(program, input, seed % 3 == 0);
      EXPECT_NE(r.exitCode, 99) << program << visible(r.err);
    }
  }
}

}  // namespace
}  // namespace zim::testing
