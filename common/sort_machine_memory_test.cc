// SPDX-License-Identifier: MIT

#include "common/sort_machine_memory.h"

#include <gtest/gtest.h>

#include "common/sort_budget.h"
#include "common/testing/fault_platform.h"

namespace zim {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A process in the group /jobs/batch under cgroup v2 or v1, with a status
// file that says it holds 100 MiB of address space and 40 MiB of data.
struct Machine {
  const char* groups;                 // /proc/self/cgroup
  const char* files[3][2];            // more small files: path, content
  std::uint64_t addressSpace;         // RLIMIT_AS, or kNoLimit
  std::uint64_t data;                 // RLIMIT_DATA, or kNoLimit
};

// 102400 kB is 100 MiB and 40960 kB is 40 MiB, the amounts the expected free figures subtract.
// VmPeak and VmRSS carry other values, so reading the wrong line would show up in the results.
const char kStatus[] =
    "Name:\tZIMAREOR\nVmPeak:\t  200000 kB\nVmSize:\t  102400 kB\n"
    "VmData:\t   40960 kB\nVmRSS:\t   1000 kB\n";

// Each case sets up a machine from scratch, then checks both the figures that MachineMemory::of
// reads and the budget that SortBudget::forRun draws from the same platform.
TEST(MachineMemoryTest, LimitsOfTheGroupAndOfTheProcess) {
  struct Case {
    const char* name;
    Machine machine;
    MachineMemory expected;
    std::size_t budget;
    SortBudget::Source source;
  };
  using Source = SortBudget::Source;
  const std::uint64_t none = kNoLimit;
  // The expected budget is the least of a quarter of physical memory, a quarter of the group limit
  // and half of each free figure, and the source names the one that decided. With 924 MiB of
  // address space and 40 MiB of data free, the candidates are 1024, 462 and 20 MiB, so the data
  // limit wins. In the v1 case the cpu line's path has to be ignored, and the root's very large
  // number loses to the group's 300 MiB.
  const Case cases[] = {
      {"no limit at all",
       {"0::/jobs/batch\n", {{"/sys/fs/cgroup/jobs/batch/memory.max", "max\n"}},
        none, none},
       {4096 * kMiB, none, none, none}, 1024 * kMiB, Source::kPhysicalMemory},
      {"cgroup v2, the group's own limit",
       {"0::/jobs/batch\n",
        {{"/sys/fs/cgroup/jobs/batch/memory.max", "419430400\n"},
         {"/sys/fs/cgroup/jobs/memory.max", "max\n"}},
        none, none},
       {4096 * kMiB, 400 * kMiB, none, none}, 100 * kMiB, Source::kMemoryGroup},
      {"cgroup v2, a lower limit above the group",
       {"0::/jobs/batch\n",
        {{"/sys/fs/cgroup/jobs/batch/memory.max", "max\n"},
         {"/sys/fs/cgroup/jobs/memory.max", "209715200\n"},
         {"/sys/fs/cgroup/memory.max", "419430400\n"}},
        none, none},
       {4096 * kMiB, 200 * kMiB, none, none}, 50 * kMiB, Source::kMemoryGroup},
      {"cgroup v1, the memory controller's line",
       {"5:cpu,cpuacct:/elsewhere\n4:memory:/jobs/batch\n0::/\n",
        {{"/sys/fs/cgroup/memory/jobs/batch/memory.limit_in_bytes",
          "314572800\n"},
         {"/sys/fs/cgroup/memory/memory.limit_in_bytes",
          "9223372036854771712\n"}},
        none, none},
       {4096 * kMiB, 300 * kMiB, none, none}, 75 * kMiB, Source::kMemoryGroup},
      {"address-space limit: half of what it leaves free",
       {"0::/\n", {}, 164 * kMiB, none},
       {4096 * kMiB, none, 64 * kMiB, none}, 32 * kMiB,
       Source::kAddressSpaceLimit},
      {"data limit below the address-space limit",
       {"0::/\n", {}, 1024 * kMiB, 80 * kMiB},
       {4096 * kMiB, none, 924 * kMiB, 40 * kMiB}, 20 * kMiB,
       Source::kDataLimit},
      {"address space all in use",
       {"0::/\n", {}, 100 * kMiB, none},
       {4096 * kMiB, none, 0, none}, 0, Source::kAddressSpaceLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new platform for each case, so that no file or limit carries over from the one before.
    FaultPlatform platform;
    platform.setPhysicalMemory(4096 * kMiB);
    platform.setResourceLimit(ResourceLimit::kAddressSpace,
                              c.machine.addressSpace);
    platform.setResourceLimit(ResourceLimit::kData, c.machine.data);
    platform.setSmallFile("/proc/self/status", kStatus);
    platform.setSmallFile("/proc/self/cgroup", c.machine.groups);
    for (const auto& file : c.machine.files) {
      // Cases list fewer than three files; the unused rows are null pointers and must not reach
      // setSmallFile.
      if (file[0] != nullptr) platform.setSmallFile(file[0], file[1]);
    }
    MachineMemory memory = MachineMemory::of(platform);
    EXPECT_EQ(memory.physical, c.expected.physical);
    EXPECT_EQ(memory.groupLimit, c.expected.groupLimit);
    EXPECT_EQ(memory.addressSpaceFree, c.expected.addressSpaceFree);
    EXPECT_EQ(memory.dataFree, c.expected.dataFree);
    std::string value;
    std::optional<SortBudget> budget = SortBudget::forRun(platform, &value);
    // Fatal on failure, because the lines below dereference the optional. Even the case with no
    // address space left expects a budget, of 0 bytes.
    ASSERT_TRUE(budget.has_value());
    EXPECT_EQ(budget->total(), c.budget);
    EXPECT_EQ(budget->source(), c.source);
  }
}

TEST(MachineMemoryTest, TheRealProcessUnderItsOwnLimit) {
  // The status file of this very process, read for real: with an
  // address-space limit just above what it holds, the free figure is
  // small and never above the limit.
  PosixPlatform real;
  std::optional<std::string> status = real.readSmallFile("/proc/self/status");
  // Stops the test before status is dereferenced.
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("VmSize:"), std::string::npos);
  FaultPlatform platform;
  platform.setResourceLimit(ResourceLimit::kAddressSpace, 1 << 30);
  MachineMemory memory = MachineMemory::of(platform);
  // Strictly less, which needs a VmSize above zero to have been found: without one, freeUnder
  // would subtract nothing and return the full 1 GiB. A process already holding more than the
  // limit gives 0 and passes as well.
  EXPECT_LT(memory.addressSpaceFree, std::uint64_t{1} << 30);
}

}  // namespace
}  // namespace zim
