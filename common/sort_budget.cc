#include "common/sort_budget.h"

#include <algorithm>
#include <cstdint>

namespace zim {

namespace {

constexpr std::size_t kFallbackBudget = std::size_t{64} << 20;

// ZIMSORT_MEMORY: digits with an optional K, M or G; 0 when malformed.
std::size_t parseBudget(std::string_view text) {
  std::size_t value = 0;
  std::size_t i = 0;
  constexpr std::size_t kMax = static_cast<std::size_t>(-1);
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  if (i == 0) return 0;
  if (i == text.size()) return value;
  if (i + 1 != text.size()) return 0;
  int shift;
  switch (text[i]) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    default: return 0;
  }
  if (value > (kMax >> shift)) return 0;
  return value << shift;
}

}  // namespace

std::optional<SortBudget> SortBudget::forRun(Platform& platform,
                                             std::string* value) {
  if (std::optional<std::string> text = platform.getenv("ZIMSORT_MEMORY")) {
    if (std::size_t budget = parseBudget(*text); budget != 0) {
      return SortBudget(budget, Source::kSetting);
    }
  }
  (void)value;
  std::uint64_t physical = platform.physicalMemory();
  if (physical == 0) return SortBudget(kFallbackBudget, Source::kFallback);
  constexpr std::uint64_t kMax = static_cast<std::size_t>(-1);
  return SortBudget(static_cast<std::size_t>(std::min(physical / 4, kMax)),
                    Source::kPhysicalMemory);
}

}  // namespace zim
