// SPDX-License-Identifier: MIT

#include "common/sort_budget.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/fault_platform.h"

namespace zim {
namespace {

// Checks SortBudget from text to shares: parseSize alone on a table of sizes and non-sizes, then
// forRun on a fake platform whose memory, limits and environment are set by hand, and last the
// split between own buffers and records. The expected values at the upper edge hold for a 64-bit
// size_t.
TEST(SortBudgetTest, SizesAndWhatIsNoSize) {
  struct Case {
    const char* text;
    std::optional<std::size_t> bytes;  // nullopt: not a size
  };
  constexpr std::size_t kK = 1024;
  constexpr std::size_t kMax = static_cast<std::size_t>(-1);
  const std::optional<std::size_t> no;
  // The last two rows overflow at different steps: 18446744073709551616 is 2^64 and is refused
  // while its digits are read, whereas 17179869184G has digits that fit (2^34) and is refused only
  // when multiplied by 2^30.
  const Case cases[] = {
      {"0", 0},
      {"123456", 123456},
      {"123456B", 123456},
      {"64K", 64 * kK},
      {"64k", 64 * kK},
      {"64KB", 64 * kK},
      {"64kib", 64 * kK},
      {"64M", 64 * kK * kK},
      {"64MB", 64 * kK * kK},
      {"64MiB", 64 * kK * kK},
      {"64mB", 64 * kK * kK},
      {"1G", kK * kK * kK},
      {"1GiB", kK * kK * kK},
      {"18446744073709551615", kMax},
      {"16777215G", std::size_t{16777215} << 30},
      {"", no},
      {"B", no},
      {"K", no},
      {"1T", no},
      {"1TB", no},
      {"abc", no},
      {"-5", no},
      {"+5", no},
      {" 12", no},
      {"12 ", no},
      {"1.5G", no},
      {"12X", no},
      {"12iB", no},
      {"12Mi", no},
      {"12MBB", no},
      {"12MiBs", no},
      {"18446744073709551616", no},
      {"17179869184G", no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SortBudget::parseSize(c.text), c.bytes);
  }
}

TEST(SortBudgetTest, SettingOrQuarterOfPhysicalMemory) {
  struct Case {
    const char* value;  // nullptr: not set
    std::optional<std::size_t> budget;  // nullopt: refused
    SortBudget::Source source;
  };
  using Source = SortBudget::Source;
  // Must stay a quarter of the 4 GiB given to setPhysicalMemory below: 2^32 / 4 is 2^30.
  const std::size_t quarter = std::size_t{1} << 30;
  // "0" is a valid size, so it yields a budget of zero bytes and not the machine's share. For the
  // refused "3Q" the source is never compared.
  const Case cases[] = {
      {nullptr, quarter, Source::kPhysicalMemory},
      {"", quarter, Source::kPhysicalMemory},
      {"3M", std::size_t{3} << 20, Source::kSetting},
      {"0", 0, Source::kSetting},
      {"3Q", std::nullopt, Source::kSetting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    // A fresh platform for each row, so a setting made for one cannot leak into the next.
    FaultPlatform platform;
    platform.setPhysicalMemory(std::uint64_t{4} << 30);
    // No limit but the machine's memory, wherever the test runs.
    platform.setResourceLimit(ResourceLimit::kAddressSpace, kNoLimit);
    platform.setResourceLimit(ResourceLimit::kData, kNoLimit);
    platform.setSmallFile("/proc/self/cgroup", "");
    if (c.value != nullptr) platform.setEnv("ZIMSORT_MEMORY", c.value);
    std::string value;
    std::optional<SortBudget> budget = SortBudget::forRun(platform, &value);
    // ASSERT and not EXPECT: the branches below read *c.budget or c.value on the strength of this
    // match, and c.value is non-null only in rows that set the variable.
    ASSERT_EQ(budget.has_value(), c.budget.has_value());
    if (budget) {
      EXPECT_EQ(budget->total(), *c.budget);
      EXPECT_EQ(budget->source(), c.source);
    } else {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(SortBudgetTest, OwnBuffersComeFirst) {
  SortBudget budget(100000, SortBudget::Source::kSetting);
  budget.reserveOwnBuffers(30000);
  EXPECT_EQ(budget.ownBuffers(), 30000u);
  EXPECT_EQ(budget.forRecords(), 70000u);
  // A second call replaces the first reservation and does not add to it. At one byte over the
  // total, the unsigned subtraction would wrap to a huge figure if forRecords did not stop at 0.
  budget.reserveOwnBuffers(100001);
  EXPECT_EQ(budget.forRecords(), 0u);
}

}  // namespace
}  // namespace zim
