// SPDX-License-Identifier: MIT

#include "common/sort_merge.h"

#include "common/sort_heap.h"

namespace zim {

// Needs `count` to be at most kMaxWays, the size of readers_ and heap_.
SortError RunMerger::open(SortWorkFile& file, const SortRun* runs,
                          std::size_t count, char* buffers) {
  count_ = 0;
  for (std::size_t i = 0; i < count; ++i) {
    RunReader& reader = readers_[i];
    SortError e = reader.open(file, runs[i], buffers + i * file.blockSize());
    if (e != SortError::kNone) return e;
    if (reader.atEnd()) continue;
    // `way` keeps the run's own number even when empty runs before it were skipped, so equal keys
    // still come out in run order.
    heap_[count_++] = Head{key_.prefix(reader.record()), reader.record(),
                           static_cast<std::uint16_t>(i)};
  }
  // Sifts from the last parent up to the root: 5 heads start at index 1, while 0 or 1 head needs
  // no step.
  for (std::size_t i = count_ / 2; i-- > 0;) siftDown(i);
  return SortError::kNone;
}

void RunMerger::siftDown(std::size_t i) {
  heapSiftDown(heap_, count_, i,
               [this](const Head& a, const Head& b) { return less(a, b); });
}

// Call only while atEnd() is false, as heap_[0] must name a live run.
SortError RunMerger::advance() {
  RunReader& reader = readers_[heap_[0].way];
  if (SortError e = reader.advance(); e != SortError::kNone) return e;
  if (reader.atEnd()) {
    heap_[0] = heap_[--count_];
  } else {
    heap_[0].prefix = key_.prefix(reader.record());
    heap_[0].record = reader.record();
  }
  if (count_ > 0) siftDown(0);
  return SortError::kNone;
}

}  // namespace zim
