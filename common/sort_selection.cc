/*
 * Turns a stream of records into sorted runs using a bounded heap and a byte arena. After start
 * has set the sizes, add writes out the smallest records until the new one has room, then stores
 * it and assigns it to the current run or the next. Output goes through the run writer, and each
 * completed chain passes to the sink when the heap's top belongs to a later run. finish drains the
 * heap the same way.
 */
#include "common/sort_selection.h"

#include <algorithm>
#include <cstring>

#include "common/sort_heap.h"

namespace zim {

SortError RunFormer::start(std::size_t memory, std::size_t maxLength) {
  // A quarter of the memory at most for the heap, the rest for the arena,
  // whose half always holds a record of the greatest length.
  std::size_t capacity = std::min(kMaxHeapRecords,
                                  memory / 4 / sizeof(HeapEntry));
  if (capacity == 0) return SortError::kNoMemory;
  std::size_t arenaSize = memory - capacity * sizeof(HeapEntry);
  // Arena offsets are 32 bits.
  arenaSize = std::min<std::size_t>(arenaSize, std::size_t{1} << 31);
  // Half the arena must hold the longest record, or add could empty the heap and still lack room.
  if (arenaSize / 2 < maxLength) return SortError::kNoMemory;
  if (!heapBuffer_.resize(capacity * sizeof(HeapEntry)) ||
      !arenaBuffer_.resize(arenaSize) || !lastRecord_.resize(key_.span())) {
    release();
    return SortError::kNoMemory;
  }
  heap_ = heapBuffer_.as<HeapEntry>();
  arena_ = arenaBuffer_.data();
  capacity_ = capacity;
  arenaSize_ = arenaSize;
  count_ = 0;
  end_ = 0;
  waiting_ = 0;
  run_ = 0;
  written_ = false;
  return SortError::kNone;
}

void RunFormer::release() {
  heapBuffer_.release();
  arenaBuffer_.release();
  lastRecord_.release();
  heap_ = nullptr;
  arena_ = nullptr;
  count_ = capacity_ = 0;
}

// The prefix settles most of the work without touching the arena; the rest is compared only on a
// tie. Equal keys fall back to order, whose high bits are the sequence: 5 with length 80 gives
// 327760, below 6 with length 1, 393217.
bool RunFormer::less(const HeapEntry& a, const HeapEntry& b) const {
  if (a.run != b.run) return a.run < b.run;
  int c = comparePrefix(a.prefix, b.prefix);
  if (c == 0) c = key_.compareRest(arena_ + a.offset, arena_ + b.offset);
  return c != 0 ? c < 0 : a.order < b.order;
}

void RunFormer::siftUp(std::size_t i) {
  HeapEntry moving = heap_[i];
  while (i > 0) {
    std::size_t parent = (i - 1) / 2;
    if (!less(moving, heap_[parent])) break;
    heap_[i] = heap_[parent];
    i = parent;
  }
  heap_[i] = moving;
}

void RunFormer::siftDown(std::size_t i) {
  heapSiftDown(heap_, count_, i,
               [this](const HeapEntry& a, const HeapEntry& b) {
                 return less(a, b);
               });
}

SortError RunFormer::writeSmallest() {
  const HeapEntry top = heap_[0];
  // Entries sort by run first, so a different run at the top means none of the current run is
  // left.
  if (top.run != run_) {
    SortRun run;
    if (SortError e = writer_.finish(&run); e != SortError::kNone) return e;
    if (SortError e = sink_.addRun(run); e != SortError::kNone) return e;
    run_ = top.run;
  }
  const char* record = arena_ + top.offset;
  std::uint16_t length = static_cast<std::uint16_t>(top.order);
  if (SortError e = writer_.add(record, length); e != SortError::kNone) {
    return e;
  }
  lastPrefix_ = top.prefix;
  // Copied because the record's arena bytes may be overwritten once it leaves the heap, while add
  // still compares against its key.
  if (key_.hasRest()) std::memcpy(lastRecord_.data(), record, key_.span());
  written_ = true;
  waiting_ -= length;
  heap_[0] = heap_[--count_];
  if (count_ > 0) siftDown(0);
  return SortError::kNone;
}

void RunFormer::compact() {
  // Moving the records down in arena order never overwrites one that has
  // still to move; the heap is then rebuilt over the new offsets.
  std::sort(heap_, heap_ + count_, [](const HeapEntry& a, const HeapEntry& b) {
    return a.offset < b.offset;
  });
  std::size_t to = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    std::size_t length = static_cast<std::uint16_t>(heap_[i].order);
    if (heap_[i].offset != to) {
      std::memmove(arena_ + to, arena_ + heap_[i].offset, length);
    }
    heap_[i].offset = static_cast<std::uint32_t>(to);
    to += length;
  }
  end_ = to;
  // Sorting by offset broke the heap order. less reads keys through the offsets, so all of them
  // must be updated before this rebuild.
  for (std::size_t i = count_ / 2; i-- > 0;) siftDown(i);
}

SortError RunFormer::add(const char* record, std::uint16_t length,
                         std::uint64_t sequence) {
  // With a 1000-byte arena and 450 bytes waiting, a 60-byte record forces writes until at most 440
  // wait. Compaction then always leaves room for it.
  while (count_ > 0 &&
         (count_ == capacity_ || waiting_ + length > arenaSize_ / 2)) {
    if (SortError e = writeSmallest(); e != SortError::kNone) return e;
  }
  if (end_ + length > arenaSize_) compact();
  char* stored = arena_ + end_;
  std::memcpy(stored, record, length);
  HeapEntry entry{key_.prefix(stored), sequence << 16 | length,
                  static_cast<std::uint32_t>(end_), run_};
  // A key equal to the last one written may still join the current run; only a smaller one would
  // break its order.
  if (written_) {
    int c = comparePrefix(entry.prefix, lastPrefix_);
    if (c == 0) c = key_.compareRest(stored, lastRecord_.data());
    if (c < 0) entry.run = run_ + 1;
  }
  end_ += length;
  waiting_ += length;
  heap_[count_++] = entry;
  siftUp(count_ - 1);
  return SortError::kNone;
}

SortError RunFormer::finish() {
  while (count_ > 0) {
    if (SortError e = writeSmallest(); e != SortError::kNone) return e;
  }
  SortRun run;
  if (SortError e = writer_.finish(&run); e != SortError::kNone) return e;
  if (run.first != SortWorkFile::kNoBlock) return sink_.addRun(run);
  return SortError::kNone;
}

}  // namespace zim
