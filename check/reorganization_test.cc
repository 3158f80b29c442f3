// SPDX-License-Identifier: MIT
// The reorganizer's phases on a store in memory that is larger than its
// cache: the entries the cache holds and those it cannot hold both read
// back as written, whether the cache stops at its bound or at a mapping
// that fails, so a store of any size is checked, never taken for a
// damaged file.

#include "check/reorganization.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/record_cache.h"
#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"

namespace zim::check {
namespace {

class ReorganizationTest : public test::ScratchDir {};

Name pro(std::uint32_t i) { return Name("P" + std::to_string(i)); }

// A chain P0, P1, ... of `count` PROs from the initial P0, the last one
// leading back to P0: the walk numbers each PRO in turn, reading and
// rewriting every entry.
void expectChainNumbered(Platform& platform, std::uint32_t count) {
  Reorganization reorganization(platform);
  for (std::uint32_t i = 0; i < count; ++i) {
    reorganization.startPro(pro(i));
    ASSERT_EQ(reorganization.addDestination(pro((i + 1) % count)),
              reorg::ProEntry::AddResult::kAdded);
  }
  reorganization.addInitial(pro(0));
  reorganization.endLoad();
  EXPECT_TRUE(reorganization.walk().done());
  for (std::uint32_t i : {0u, 1u, count / 2, count - 1}) {
    EXPECT_EQ(reorganization.sequenceNo(pro(i)), i + 1) << i;
  }
}

TEST_F(ReorganizationTest, AStoreBeyondTheCachesBound) {
  PosixPlatform real;
  const auto held =
      static_cast<std::uint32_t>(RecordCache::kLimitBytes / reorg::ProEntry::kSize);
  expectChainNumbered(real, held + RecordCache::kPageRecords + 7);
}

TEST_F(ReorganizationTest, AStoreWhoseCacheFindsNoMoreMemory) {
  FaultPlatform platform;
  // The cache has its first mapping, then none: it holds far fewer
  // entries than its bound allows.
  platform.failCall(Call::kMapMemory, ENOMEM, 1, false);
  expectChainNumbered(platform, 3000);
}

}  // namespace
}  // namespace zim::check
