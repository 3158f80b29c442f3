// SPDX-License-Identifier: MIT
// Configurations for the tests that run whole programs: lines as users
// keep them, lines as the programs write them, and one large enough that every program sorts it through its
// work file under a small sort memory.

#ifndef TESTS_SUPPORT_CONFIGS_H_
#define TESTS_SUPPORT_CONFIGS_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace zim::testing {

// Every line ended by CR LF.
inline std::string config(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// What a program writes as a configuration: the first line ended by CR,
// every later line begun by LF and ended by CR, then one Ctrl-Z (for lines
// that have no blanks to compress).
inline std::string written(const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) bytes += "\n";
    bytes += lines[i] + "\r";
  }
  return bytes + "\x1A";
}

// The sort memory under which spillingConfig() goes through the work file
// in every program.
inline constexpr const char* kSpillingMemory = "96K";
// A run bound as kInOut whose sort spills under kSpillingMemory.
inline const Environment kSpillingRun{{"DDIN", "IN.CFG"},
                                      {"DDOUT", "OUT.CFG"},
                                      {"ZIMSORT_MEMORY", kSpillingMemory}};

// A tree of 1500 PROs under the initial PRO P0000, 40 destinations each,
// and a data item per PRO whose expression uses another.
inline std::string spillingConfig() {
  std::vector<std::string> lines{"INIPRO: P0000"};
  constexpr int kPros = 1500;
  char line[32];
  for (int i = 0; i < kPros; ++i) {
    std::snprintf(line, sizeof line, "ENTPRN: P%04d", i);
    lines.emplace_back(line);
    for (int k = 40 * i + 1; k <= 40 * i + 40 && k < kPros; ++k) {
      std::snprintf(line, sizeof line, "ENTDPR: P%04d", k);
      lines.emplace_back(line);
    }
    lines.emplace_back("ADDADI? yes");
    std::snprintf(line, sizeof line, "ENTDIN: D%04d", i);
    lines.emplace_back(line);
    std::snprintf(line, sizeof line, "ENTXPR: =D%04d+1", (i * 7) % kPros);
    lines.emplace_back(line);
  }
  return config(lines);
}

// The PROs P0 to P(count - 1), their numbers `digits` wide, as a binary
// tree under the first: PRO i leads to 2i + 1 and 2i + 2 where those are
// PROs, and the last half, the leaves, to none.
inline void addBinaryTree(std::vector<std::string>& lines, int count,
                          int digits) {
  char line[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "ENTPRN: P%0*d", digits, i);
    lines.emplace_back(line);
    for (int child : {2 * i + 1, 2 * i + 2}) {
      if (child >= count) break;
      std::snprintf(line, sizeof line, "ENTDPR: P%0*d", digits, child);
      lines.emplace_back(line);
    }
  }
}

// Three PROs, P0 initial with the destinations P1 and P2, each followed by
// `records` records of its own (about 30 bytes each): a PRO store of three
// entries and an output far larger than a pipe holds.
inline std::string fewProsManyRecords(int records) {
  std::vector<std::string> lines{"INIPRO: P0"};
  char line[48];
  for (int pro = 0; pro < 3; ++pro) {
    std::snprintf(line, sizeof line, "ENTPRN: P%d", pro);
    lines.emplace_back(line);
    if (pro == 0) {
      lines.emplace_back("ENTDPR: P1");
      lines.emplace_back("ENTDPR: P2");
    }
    for (int i = 0; i < records; ++i) {
      std::snprintf(line, sizeof line, "COMMNT: record %04d of PRO P%d", i,
                    pro);
      lines.emplace_back(line);
    }
  }
  return config(lines);
}

}  // namespace zim::testing

#endif  // TESTS_SUPPORT_CONFIGS_H_
