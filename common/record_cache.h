// SPDX-License-Identifier: MIT
// RecordCache: copies of the fixed-length records of a KeyedFile, by slot,
// so that reading a record held here costs no system call, and changing
// one costs none until the changes are written back.
//
// It holds the slots from 0 up, in pages of kPageRecords records, as many
// as a bound on their bytes and the memory to be had allow; once it cannot
// hold the next slot it holds no further one, so the slots held are always
// 0 to count() - 1. A record held may be dirty: changed here and not yet
// in the file. writeBack hands the dirty records to the file a page span
// at a time, so a store written back costs a few large writes.
//
// Given a platform, the pages are cut from slabs of 2 MiB that are the
// platform's mappings (huge pages, see SortBuffer), so that a large store
// is not filled one small page at a time; else they come from the heap.
//
// Nothing here throws; a page that cannot be had is not an error, the
// record simply is not held.

#ifndef COMMON_RECORD_CACHE_H_
#define COMMON_RECORD_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/platform.h"

namespace zim {

class RecordCache {
 public:
  static constexpr std::size_t kLimitBytes = 64u << 20;
  static constexpr std::uint32_t kPageRecords = 256;

  RecordCache(std::size_t recordLength, std::size_t limitBytes = kLimitBytes,
              Platform* platform = nullptr);
  ~RecordCache();
  RecordCache(const RecordCache&) = delete;
  RecordCache& operator=(const RecordCache&) = delete;

  // The copy of `slot`, or nullptr when it is not held.
  char* find(std::uint32_t slot) {
    return slot < count_ ? page(slot) + (slot % kPageRecords) * recordLength_
                         : nullptr;
  }
  // Holds slot count() from now on, its bytes undefined until written;
  // false, now and for every later slot, when it cannot be held.
  bool hold();
  std::uint32_t count() const { return count_; }

  void markDirty(std::uint32_t slot) {
    pages_[slot / kPageRecords].dirty[slot % kPageRecords] = true;
    pages_[slot / kPageRecords].anyDirty = true;
  }
  bool anyDirty() const;

  // Calls write(firstSlot, bytes, size) for every span of records from the
  // first to the last dirty record of a page, in slot order; a span that
  // is written becomes clean. Stops at the first write that fails (returns
  // a negative errno) and returns it; 0 when all are written.
  template <typename Write>
  long writeBack(Write write) {
    for (std::size_t p = 0; p < pageCount_; ++p) {
      Page& pg = pages_[p];
      if (!pg.anyDirty) continue;
      std::uint32_t first = 0;
      while (!pg.dirty[first]) ++first;
      std::uint32_t last = kPageRecords - 1;
      while (!pg.dirty[last]) --last;
      long rc = write(static_cast<std::uint32_t>(p) * kPageRecords + first,
                      pg.records + first * recordLength_,
                      (last - first + 1) * recordLength_);
      if (rc < 0) return rc;
      for (std::uint32_t i = first; i <= last; ++i) pg.dirty[i] = false;
      pg.anyDirty = false;
    }
    return 0;
  }
  // Forgets every record: nothing is held, nothing is dirty.
  void clear();

 private:
  static constexpr std::size_t kSlabBytes = std::size_t{2} << 20;

  struct Page {
    std::unique_ptr<char[]> heapRecords;  // without a platform
    char* records = nullptr;
    bool dirty[kPageRecords] = {};
    bool anyDirty = false;
  };
  char* page(std::uint32_t slot) {
    return pages_[slot / kPageRecords].records;
  }
  // `bytes` for a new page, or nullptr.
  char* takePageBytes(Page& page, std::size_t bytes);
  void releaseSlabs();

  std::size_t recordLength_;
  std::size_t limitRecords_;
  Platform* platform_;
  std::unique_ptr<Page[]> pages_;
  // The slabs mapped, the last one's bytes not yet given to a page.
  std::unique_ptr<char*[]> slabs_;
  std::size_t slabCapacity_ = 0;
  std::size_t slabCount_ = 0;
  std::size_t slabUsed_ = 0;
  std::size_t pageCapacity_ = 0;  // entries of pages_
  std::size_t pageCount_ = 0;     // pages with records
  std::uint32_t count_ = 0;
  bool full_ = false;  // a slot could not be held: none further is
};

}  // namespace zim

#endif  // COMMON_RECORD_CACHE_H_
