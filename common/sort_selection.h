// RunFormer: forms runs by replacement selection. Records wait in a heap
// in memory, ordered by run number, key and release order; the smallest
// one goes out to the current run whenever the heap is full. A record
// whose key is below the last one written waits for the next run, so runs
// come out longer than memory holds, and records with equal keys keep
// their release order within and across runs.
//
// Record bytes lie one after the other in an arena; records that have gone
// out leave gaps that a compaction closes when the arena's end is reached.
// The bytes waiting never exceed half the arena, so a compaction always
// frees at least half of it.

#ifndef COMMON_SORT_SELECTION_H_
#define COMMON_SORT_SELECTION_H_

#include <cstddef>
#include <cstdint>

#include "common/sort_buffer.h"
#include "common/sort_key.h"
#include "common/sort_run.h"

namespace zim {

// Receives every run as it is finished, in order.
class RunSink {
 public:
  virtual ~RunSink() = default;
  virtual SortError addRun(const SortRun& run) = 0;
};

class RunFormer {
 public:
  // A heap never holds more records than this.
  static constexpr std::size_t kMaxHeapRecords = 4095;

  RunFormer(const SortKey& key, RunWriter& writer, RunSink& sink)
      : key_(key), writer_(writer), sink_(sink) {}
  RunFormer(const RunFormer&) = delete;
  RunFormer& operator=(const RunFormer&) = delete;

  // Takes `memory` bytes for the heap and the arena; records up to
  // `maxLength` bytes long.
  SortError start(std::size_t memory, std::size_t maxLength);
  SortError add(const char* record, std::uint16_t length,
                std::uint64_t sequence);
  // Writes every record still waiting and finishes the last run.
  SortError finish();
  void release();

 private:
  struct HeapEntry {
    KeyPrefix prefix;
    std::uint64_t order;  // release sequence << 16 | length
    std::uint32_t offset;
    std::uint32_t run;
  };

  bool less(const HeapEntry& a, const HeapEntry& b) const;
  void siftUp(std::size_t i);
  void siftDown(std::size_t i);
  SortError writeSmallest();
  void compact();

  SortKey key_;
  RunWriter& writer_;
  RunSink& sink_;
  SortBuffer heapBuffer_;
  HeapEntry* heap_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  SortBuffer arenaBuffer_;
  char* arena_ = nullptr;
  std::size_t arenaSize_ = 0;
  std::size_t end_ = 0;
  std::size_t waiting_ = 0;  // bytes of the records in the heap
  std::uint32_t run_ = 0;    // the run being written
  bool written_ = false;     // a record of run_ has gone out
  KeyPrefix lastPrefix_;     // the key of the last record written
  SortBuffer lastRecord_;
};

}  // namespace zim

#endif  // COMMON_SORT_SELECTION_H_
