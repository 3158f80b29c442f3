#include "common/sort_budget.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/fault_platform.h"

namespace zim {
namespace {

TEST(SortBudgetTest, SettingOverridesQuarterOfPhysicalMemory) {
  struct Case {
    const char* value;  // nullptr: not set
    std::size_t budget;
  };
  const std::size_t quarter = std::size_t{1} << 30;
  const Case cases[] = {
      {nullptr, quarter},       {"123456", 123456},
      {"64K", 64u << 10},       {"3M", 3u << 20},
      {"2G", std::size_t{2} << 30}, {"5m", 5u << 20},
      {"", quarter},            {"12X", quarter},
      {"K", quarter},           {" 12", quarter},
      {"12 ", quarter},         {"1MB", quarter},
      {"-5", quarter},          {"99999999999999999999999", quarter},
      {"99999999999999G", quarter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    FaultPlatform platform;
    platform.setPhysicalMemory(std::uint64_t{4} << 30);
    if (c.value != nullptr) platform.setEnv("ZIMSORT_MEMORY", c.value);
    std::string value;
    std::optional<SortBudget> budget = SortBudget::forRun(platform, &value);
    ASSERT_TRUE(budget.has_value());
    EXPECT_EQ(budget->total(), c.budget);
  }
}

TEST(SortBudgetTest, OwnBuffersComeFirst) {
  SortBudget budget(100000, SortBudget::Source::kSetting);
  budget.reserveOwnBuffers(30000);
  EXPECT_EQ(budget.forRecords(), 70000u);
  budget.reserveOwnBuffers(100001);
  EXPECT_EQ(budget.forRecords(), 0u);
}

}  // namespace
}  // namespace zim
