// SortBudget: the memory one sort may take, and how it is shared out. The
// figure comes from the setting ZIMSORT_MEMORY when it is given, else it
// is a quarter of the machine's physical memory. Of that figure the sort's
// own buffers (its control data and one work-file buffer) come first;
// what is left holds records.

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
    kSetting,         // ZIMSORT_MEMORY
    kPhysicalMemory,  // a quarter of the machine's memory
    kFallback,        // the machine did not tell its memory
  };

  SortBudget(std::size_t total, Source source)
      : total_(total), source_(source) {}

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
