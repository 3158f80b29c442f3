// SPDX-License-Identifier: MIT
// RunMerger: merges up to kMaxWays runs of the work file into one stream
// in key order, each run read through one block buffer of its own.
// Records with equal keys come from the earlier run first, so merging
// consecutive runs of a stable sort keeps the sort stable.

#ifndef COMMON_SORT_MERGE_H_
#define COMMON_SORT_MERGE_H_

#include <cstddef>
#include <cstdint>

#include "common/sort_key.h"
#include "common/sort_run.h"
#include "common/sort_work_file.h"

namespace zim {

class RunMerger {
 public:
  static constexpr std::size_t kMaxWays = 128;

  explicit RunMerger(const SortKey& key) : key_(key) {}

  // Opens `count` runs, the buffer of run i at buffers + i * block size.
  SortError open(SortWorkFile& file, const SortRun* runs, std::size_t count,
                 char* buffers);
  bool atEnd() const { return count_ == 0; }
  // The smallest record not yet taken.
  const char* record() const { return readers_[heap_[0].way].record(); }
  std::uint16_t length() const { return readers_[heap_[0].way].length(); }
  SortError advance();

 private:
  struct Head {
    KeyPrefix prefix;
    const char* record;
    std::uint16_t way;
  };

  bool less(const Head& a, const Head& b) const {
    int c = key_.compare(a.prefix, a.record, b.prefix, b.record);
    return c != 0 ? c < 0 : a.way < b.way;
  }
  void siftDown(std::size_t i);

  SortKey key_;
  RunReader readers_[kMaxWays];
  Head heap_[kMaxWays];
  std::size_t count_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_MERGE_H_
