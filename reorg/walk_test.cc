// SPDX-License-Identifier: MIT
// The numbering walk on stores built here, entry by entry, for the ends
// of a walk that a configuration reaches only with many thousands of PROs
// or never: a parent chain that goes round a circle, and sequence numbers
// that five digits cannot tell apart.

#include "reorg/walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/run.h"
#include "common/testing/expect_fatal.h"
#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"
#include "reorg/initial_pro_table.h"
#include "reorg/pro_store.h"

namespace zim::reorg {
namespace {

// Console lines go to standard error, where a death test can see them.
class ConsoleToStderr : public FaultPlatform {
 public:
  long write(int fd, const char* buffer, std::size_t count) override {
    return FaultPlatform::write(fd == kStdout ? kStderr : fd, buffer, count);
  }
};

using WalkTest = test::ScratchDir;

ProEntry entry(std::string_view name, std::string_view dest) {
  ProEntry e;
  e.startNew(Name(name));
  if (!dest.empty()) e.addDestination(Name(dest));
  return e;
}

std::string chainName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "P%05d", i);
  return name;
}

// P00001 leads to P00002 and so on up to P`length`, which leads to ERRORX:
// the walk numbers the chain 1 to `length`, then ERRORX 90000 plus
// `length` + 1, modulo 100000.
std::vector<ProEntry> chainToErrorPro(int length) {
  std::vector<ProEntry> entries;
  for (int i = 1; i <= length; ++i) {
    entries.push_back(
        entry(chainName(i), i < length ? chainName(i + 1) : "ERRORX"));
  }
  entries.push_back(entry("ERRORX", ""));
  entries.front().setParentName(kInitialMarker);
  return entries;
}

TEST_F(WalkTest, WalksThatCannotEndWellEndTheRun) {
  struct Case {
    const char* what;
    std::vector<ProEntry> entries;  // the first is the initial PRO
    int exitCode;
    std::string lastLine;
  };
  // R leads to X. X and Y are each other's parents with every destination
  // taken, so the climb from X would go X, Y, X, ... for ever.
  std::vector<ProEntry> circle = {entry("R", "X"), entry("X", "Y"),
                                  entry("Y", "X")};
  circle[0].setParentName(kInitialMarker);
  circle[1].setParentName(Name("Y"));
  circle[1].setNextDest(1);
  circle[2].setParentName(Name("X"));
  circle[2].setNextDest(1);
  circle[2].markWalkEntered();
  const Case cases[] = {
      {"a climb round a circle", circle, 64,
       "FATAL ERROR READ ERROR          \r\n"},
      // ERRORX would get 100000, that is "00000", an orphan's number.
      {"a number that comes out as 00000", chainToErrorPro(9999), 64,
       "FATAL ERROR SEQUENCE NO OVERFLOW\r\n"},
      // ERRORX would get 100002, that is "00002", the number of P00002.
      {"a number given twice", chainToErrorPro(10001), 64,
       "FATAL ERROR SEQUENCE NO OVERFLOW\r\n"},
      // ERRORX gets 99999: the walk ends well.
      {"the last number there is", chainToErrorPro(9998), 0,
       "\x1b[1A  FINDING PARENT CHAIN FOR ERRORX           \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto walk = [&c] {
      ConsoleToStderr platform;
      zim::Run run(platform, "ZIMPREOR");
      ProStore store(run);
      store.create();
      for (const ProEntry& e : c.entries) store.add(e);
      store.close();
      store.openForUpdate();
      InitialProTable initial;
      initial.append(c.entries.front().proName());
      numberTree(run, store, initial);
      run.stopRun();
    };
    EXPECT_EXIT(walk(), ::testing::ExitedWithCode(c.exitCode),
                test::exactly(c.lastLine).replace(0, 1, ""));
  }
}

}  // namespace
}  // namespace zim::reorg
