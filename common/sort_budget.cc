// SPDX-License-Identifier: MIT

#include "common/sort_budget.h"

#include <algorithm>
#include <cstdint>

#include "common/sort_machine_memory.h"

namespace zim {

namespace {

// Settles how many bytes a sort may take and records where the figure came from. forRun asks the
// setting first and lets parseSize judge its text; a malformed value ends the search there and
// does not fall through to the machine's figures. Without a setting, the least of four machine
// shares wins, and the fixed fallback serves when none is known.
constexpr std::size_t kFallbackBudget = std::size_t{64} << 20;

// Bytes of a unit letter, 0 when `c` is none.
std::size_t unitOf(char c) {
  switch (c) {
    case 'K': case 'k': return std::size_t{1} << 10;
    case 'M': case 'm': return std::size_t{1} << 20;
    case 'G': case 'g': return std::size_t{1} << 30;
    default: return 0;
  }
}

// Whether `rest` equals `lower` with its letters in either case.
bool equalsInAnyCase(std::string_view rest, std::string_view lower) {
  // Equal lengths keep lower[i] in range below. Only `rest` is folded, so `lower` must already be
  // in lower case.
  if (rest.size() != lower.size()) return false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> SortBudget::parseSize(std::string_view text) {
  constexpr std::size_t kMax = static_cast<std::size_t>(-1);
  std::size_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    // Tests before multiplying, so value * 10 + digit cannot wrap. With a kMax of 255, 25 followed
    // by 5 passes, as (255 - 5) / 10 is 25, but 25 followed by 6 is refused, as 249 / 10 is 24.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (i == 0) return std::nullopt;
  std::string_view rest = text.substr(i);
  std::size_t unit = rest.empty() ? 0 : unitOf(rest[0]);
  // A letter that is no unit stays in `rest`, so the B of "12B" is still there for the suffix
  // test, while "12iB" fails for want of a unit.
  if (unit != 0) rest.remove_prefix(1);
  bool suffix = rest.empty() || equalsInAnyCase(rest, "b") ||
                (unit != 0 && equalsInAnyCase(rest, "ib"));
  if (!suffix) return std::nullopt;
  if (unit == 0) unit = 1;
  if (value > kMax / unit) return std::nullopt;
  return value * unit;
}

std::optional<SortBudget> SortBudget::forRun(Platform& platform,
                                             std::string* value) {
  std::optional<std::string> text = platform.getenv(kSetting);
  if (text && !text->empty()) {
    if (std::optional<std::size_t> bytes = parseSize(*text)) {
      return SortBudget(*bytes, Source::kSetting);
    }
    *value = *text;
    return std::nullopt;
  }
  const MachineMemory machine = MachineMemory::of(platform);
  struct Share {
    std::uint64_t of;
    std::uint64_t divisor;
    Source source;
  };
  const Share shares[] = {
      {machine.physical, 4, Source::kPhysicalMemory},
      {machine.groupLimit, 4, Source::kMemoryGroup},
      {machine.addressSpaceFree, 2, Source::kAddressSpaceLimit},
      {machine.dataFree, 2, Source::kDataLimit},
  };
  std::uint64_t least = kNoLimit;
  Source source = Source::kFallback;
  for (const Share& share : shares) {
    // An absent limit is skipped before the division, since a fraction of kNoLimit would pass for
    // a real figure. On a tie the earlier row keeps the source.
    if (share.of != kNoLimit && share.of / share.divisor < least) {
      least = share.of / share.divisor;
      source = share.source;
    }
  }
  if (least == kNoLimit) return SortBudget(kFallbackBudget, Source::kFallback);
  constexpr std::uint64_t kMax = static_cast<std::size_t>(-1);
  // The shares are 64 bits wide; the clamp keeps the cast from dropping high bits where size_t is
  // narrower.
  return SortBudget(static_cast<std::size_t>(std::min(least, kMax)), source);
}

}  // namespace zim
