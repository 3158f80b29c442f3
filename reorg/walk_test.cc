// The numbering walk on stores that no load pass builds: a parent chain
// that goes round a circle must still end the run.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "common/run.h"
#include "common/testing/fault_platform.h"
#include "reorg/initial_pro_table.h"
#include "reorg/pro_store.h"
#include "reorg/walk.h"

namespace zim::reorg {
namespace {

// Console lines go to standard error, where a death test can see them.
class ConsoleToStderr : public FaultPlatform {
 public:
  long write(int fd, const char* buffer, std::size_t count) override {
    return FaultPlatform::write(fd == kStdout ? kStderr : fd, buffer, count);
  }
};

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/walk_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    unlink((dir_ + "/ZIMPREOR.$T1").c_str());
    rmdir(dir_.c_str());
  }

  static ProEntry entry(std::string_view name, std::string_view dest) {
    ProEntry e;
    e.startNew(Name(name));
    if (!dest.empty()) e.addDestination(Name(dest));
    return e;
  }

  std::string dir_;
};

TEST_F(WalkTest, ClimbRoundACircleEndsWithReadError) {
  // R leads to X. X and Y are each other's parents with every destination
  // taken, so the climb from X would go X, Y, X, ... for ever.
  auto walk = [] {
    ConsoleToStderr platform;
    zim::Run run(platform, "ZIMPREOR");
    ProStore store(run);
    store.create();
    ProEntry r = entry("R       ", "X       ");
    r.setParentName(kInitialMarker);
    ProEntry x = entry("X       ", "Y       ");
    x.setParentName(Name("Y"));
    x.setNextDest(1);
    ProEntry y = entry("Y       ", "X       ");
    y.setParentName(Name("X"));
    y.setNextDest(1);
    y.markWalkEntered();
    store.add(r);
    store.add(x);
    store.add(y);
    store.close();
    store.openForUpdate();
    InitialProTable initial;
    initial.append(Name("R"));
    numberTree(run, store, initial);
    run.stopRun();
  };
  EXPECT_EXIT(walk(), ::testing::ExitedWithCode(64),
              "FATAL ERROR READ ERROR          \r\n$");
}

}  // namespace
}  // namespace zim::reorg
