// SPDX-License-Identifier: MIT
// ZIMCHECK agrees with the PRO reorganizers on generated configurations,
// each from a fixed seed so that a failure repeats:
//
//   - it reports an error exactly when ZIMAREOR and ZIMPREOR end with
//     exit code 16 or 64;
//   - after a run that ends with 0, its orphan warnings name exactly the
//     PROs of the "DELETED ORPHAN PRO" lines, one warning per line;
//   - a second reorganization of each reorganizer's output, by the same
//     program, ends with exit code 16 exactly when ZIMCHECK gives a
//     too-many-destinations-after-reorganization warning that names that
//     program, for the PRO the warning names, and else with "FATAL ERROR
//     READ ERROR" exactly when it gives a dangling-after-reorganization
//     warning that names that program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/check_support.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/programs.h"

namespace zim::testing {
namespace {

using Lines = std::vector<std::string>;

// A configuration of PRO groups with destinations that mostly name PROs
// of the file, initial PROs at the front, inside groups and in trailers,
// PROs named twice, "ERROR" PROs without destinations, trailers with
// destinations of their own, and now and then a PRO with 101 destinations.
// A wide configuration has 120 more PROs at its end and trailers more
// often, many with a run of 40 to 64 destinations naming them, so that
// the trailers together may hold more than 100 while each PRO holds fewer.
Lines randomConfig(std::mt19937& random) {
  auto pick = [&](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  const int pros = 2 + pick(25);
  constexpr int kWidePros = 120;
  const bool wide = pick(4) == 0;
  int wideNext = 0;  // the next of the wide PROs a trailer names
  auto proName = [&](int k) {
    return (k % 7 == 6 ? "ERROR" : "P") + std::to_string(k);
  };
  auto anyPro = [&] {
    return pick(120) == 0 ? "Q" + std::to_string(pick(3)) : proName(pick(pros));
  };
  Lines lines;
  if (pick(2) == 0) lines.push_back("SYSNAM: TEST");
  for (int i = pick(8) == 0 ? 0 : 1 + (pick(4) == 0); i > 0; --i) {
    lines.push_back("INIPRO: " + anyPro());
  }
  for (int p = 0; p < pros; ++p) {
    if (pick(80) == 0) continue;  // a PRO that destinations may miss
    // Now and then a second header of a PRO before this one.
    const int name = pick(12) == 0 && p > 0 ? pick(p) : p;
    if (name != p) --p;
    lines.push_back("ENTPRN: " + proName(name));
    const bool errorPro = name % 7 == 6;
    for (int d = errorPro && pick(3) != 0 ? 0 : pick(5); d > 0; --d) {
      lines.push_back((pick(2) == 0 ? "ENTDPR: " : "EPRINM: ") + anyPro());
    }
    if (pick(300) == 0) {
      for (int d = 0; d <= 100; ++d) {
        lines.push_back("ENTDPR: D" + std::to_string(d));
      }
    }
    if (pick(4) == 0) lines.push_back("DSPOUT: SHOW %D2 NOW");
    if (pick(30) == 0) lines.push_back("INIPRO: " + anyPro());
    if (pick(wide ? 3 : 10) == 0) {
      lines.push_back(pick(2) == 0 ? "MORPRO? N" : "MORPRO? no more");
      for (int d = pick(3); d > 0; --d) lines.push_back("ENTDPR: " + anyPro());
      if (wide && pick(4) != 0) {
        for (int d = 40 + pick(25); d > 0; --d) {
          lines.push_back("ENTDPR: W" + std::to_string(wideNext));
          wideNext = (wideNext + 1) % kWidePros;
        }
      }
      if (pick(6) == 0) lines.push_back("INIPRO: " + anyPro());
      lines.push_back("COMMNT: trailer");
    }
    if (pick(15) == 0) lines.push_back("MORPRO? yes");
  }
  for (int w = 0; wide && w < kWidePros; ++w) {
    lines.push_back("ENTPRN: W" + std::to_string(w));
    lines.push_back(w == 0 ? "ENTDPR: W1" : "ENTDPR: W0");
  }
  return lines;
}

struct Finding {
  std::string severity, check, firstName, message;
};

// The value of the JSON string field `key` in `object` (the generated
// names and messages need no unescaping beyond \").
std::string field(std::string_view object, std::string_view key) {
  const std::string marker = "\"" + std::string(key) + "\":";
  std::size_t at = object.find(marker);
  if (at == std::string_view::npos) return "";
  at += marker.size();
  if (object[at] == '[') ++at;
  if (object[at] != '"') return "";
  std::string value;
  for (++at; at < object.size() && object[at] != '"'; ++at) {
    if (object[at] == '\\') ++at;
    value += object[at];
  }
  return value;
}

std::vector<Finding> findings(const std::string& json) {
  std::vector<Finding> all;
  std::size_t from = 0;
  while (from < json.size()) {
    std::size_t end = json.find('\n', from);
    std::string_view line(json.data() + from, end - from);
    all.push_back({field(line, "severity"), field(line, "check"),
                   field(line, "names"), field(line, "message")});
    from = end + 1;
  }
  return all;
}

// The names of the "DELETED ORPHAN PRO" lines of a console, sorted.
std::vector<std::string> deletedOrphans(const std::string& console) {
  std::vector<std::string> names;
  constexpr std::string_view kMarker = "DELETED ORPHAN PRO ";
  for (std::size_t at = console.find(kMarker); at != std::string::npos;
       at = console.find(kMarker, at + 1)) {
    names.push_back(console.substr(at + kMarker.size(), 8));
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct Reorganized {
  int exitCode;
  std::string console;
  std::string output;
};

Reorganized reorganize(const char* program, const std::string& input) {
  TempDir dir;
  dir.write("IN.CFG", input);
  ProcessResult r = runProgram(programPath(program), kInOut, dir.path());
  EXPECT_EQ(r.err, "") << program;
  return {r.exitCode, r.out, dir.exists("OUT.CFG") ? dir.read("OUT.CFG") : ""};
}

TEST(CheckProperty, AgreesWithTheReorganizers) {
  int failing = 0, completed = 0, withOrphans = 0, secondFailing = 0,
      secondAtLimit = 0;
  for (std::uint32_t seed = 1; seed <= 220; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string input = config(randomConfig(random));

    TempDir dir;
    dir.write("IN.CFG", input);
    ProcessResult checked =
        runCheck({"--format=json", "IN.CFG"}, {}, dir.path());
    ASSERT_TRUE(checked.exitCode == 0 || checked.exitCode == 1)
        << visible(checked.err);
    const std::vector<Finding> all = findings(checked.out);
    bool errors = false;
    std::vector<std::string> orphans;
    for (const Finding& f : all) {
      if (f.severity == "error") errors = true;
      if (f.check == "orphan") orphans.push_back(f.firstName);
    }
    std::sort(orphans.begin(), orphans.end());
    EXPECT_EQ(checked.exitCode, errors ? 1 : 0);

    for (const char* program : kProReorganizers) {
      SCOPED_TRACE(program);
      Reorganized first = reorganize(program, input);
      ASSERT_TRUE(first.exitCode == 0 || first.exitCode == 16 ||
                  first.exitCode == 64)
          << first.exitCode;
      EXPECT_EQ(errors, first.exitCode != 0) << visible(checked.out);
      if (first.exitCode != 0) {
        ++failing;
        continue;
      }
      ++completed;
      EXPECT_EQ(orphans, deletedOrphans(first.console));
      if (!orphans.empty()) ++withOrphans;

      bool predicted = false;
      std::string limitPro;  // the PRO predicted to hold too many
      for (const Finding& f : all) {
        if (f.message.find(program) == std::string::npos) continue;
        if (f.check == "dangling-after-reorganization") predicted = true;
        if (f.check == "too-many-destinations-after-reorganization") {
          EXPECT_EQ(limitPro, "") << "one such PRO per program";
          limitPro = f.firstName;
        }
      }
      Reorganized second = reorganize(program, first.output);
      const bool readError =
          second.exitCode == 64 &&
          second.console.find("FATAL ERROR READ ERROR") != std::string::npos;
      EXPECT_TRUE(second.exitCode == 0 || second.exitCode == 16 || readError)
          << second.exitCode;
      if (second.exitCode == 16) {
        ++secondAtLimit;
        const std::string last =
            "MAX UNIQ. DESTINATIONS GT 100 FOR " + limitPro + "\r\n";
        EXPECT_TRUE(second.console.ends_with(last))
            << visible(second.console) << visible(checked.out);
        // The load ends the run before any name is looked up.
        EXPECT_FALSE(predicted) << visible(checked.out);
        continue;
      }
      EXPECT_EQ(limitPro, "") << visible(checked.out);
      EXPECT_EQ(predicted, readError) << visible(checked.out);
      if (readError) ++secondFailing;
    }
  }
  // The configurations reach every outcome, each many times.
  EXPECT_GE(failing, 100);
  EXPECT_GE(completed, 100);
  EXPECT_GE(withOrphans, 60);
  EXPECT_GE(secondFailing, 40);
  EXPECT_GE(secondAtLimit, 10);
}

}  // namespace
}  // namespace zim::testing
