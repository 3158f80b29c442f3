// SPDX-License-Identifier: MIT
// SortBudget: the memory one sort may take, and how it is shared out. The
// figure comes from the setting ZIMSORT_MEMORY when it is given. Else it
// is the least of: a quarter of the machine's physical memory, a quarter
// of the memory limit of the process's control group, and half of what
// the address-space limit and the data limit leave free when the sort
// starts (see MachineMemory). Of that figure the sort's own buffers (its
// control data and one work-file buffer) come first; what is left holds
// records.
//
// ZIMSORT_MEMORY is a number of bytes: decimal digits, then optionally a
// unit, K, M or G in either case, each a power of 1024 (K is 1024 bytes,
// never 1000), written alone or followed by B or iB ("64M", "64MB",
// "64MiB" are all 64 x 1024 x 1024 bytes); a plain number may end in B.
// Nothing else is a size: no sign, no blank, no fraction, no other unit,
// no value beyond what the machine can address. A variable set to the
// empty string counts as not set.

#ifndef COMMON_SORT_BUDGET_H_
#define COMMON_SORT_BUDGET_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform.h"

namespace zim {

class SortBudget {
 public:
  enum class Source {
    kSetting,            // ZIMSORT_MEMORY
    kPhysicalMemory,     // a quarter of the machine's memory
    kMemoryGroup,        // a quarter of the control group's limit
    kAddressSpaceLimit,  // half of what RLIMIT_AS leaves free
    kDataLimit,          // half of what RLIMIT_DATA leaves free
    kFallback,           // the machine told nothing: 64 MiB
  };

  SortBudget(std::size_t total, Source source)
      : total_(total), source_(source) {}

  // The name of the setting.
  static constexpr std::string_view kSetting = "ZIMSORT_MEMORY";

  // The bytes that `text` names by the rule above; nullopt when it is not
  // a size.
  static std::optional<std::size_t> parseSize(std::string_view text);

  // The budget of a run. nullopt when ZIMSORT_MEMORY is set to a value
  // that is not a size; `value` then holds it.
  static std::optional<SortBudget> forRun(Platform& platform,
                                          std::string* value);

  std::size_t total() const { return total_; }
  Source source() const { return source_; }

  // Sets aside `bytes` for the sort's own buffers.
  void reserveOwnBuffers(std::size_t bytes) { ownBuffers_ = bytes; }
  std::size_t ownBuffers() const { return ownBuffers_; }
  // What is left for records: 0 when the own buffers take it all.
  std::size_t forRecords() const {
    return total_ > ownBuffers_ ? total_ - ownBuffers_ : 0;
  }

 private:
  std::size_t total_;
  Source source_;
  std::size_t ownBuffers_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_BUDGET_H_
