// SPDX-License-Identifier: MIT

#include "common/record_cache.h"

#include <new>
#include <utility>

namespace zim {

// Keeps record copies in pages that hold adds one at a time, cutting their bytes from mapped
// slabs, or from the heap when no platform is kept. A failed allocation or a reached bound sets
// full_, and hold then refuses until clear. The platform must outlive the cache, since the
// destructor unmaps through it.
RecordCache::RecordCache(std::size_t recordLength, std::size_t limitBytes,
                         Platform* platform)
    : recordLength_(recordLength),
      limitRecords_(recordLength == 0 ? 0 : limitBytes / recordLength),
      // A page larger than a slab comes from the heap.
      platform_(kPageRecords * recordLength <= kSlabBytes ? platform
                                                          : nullptr) {}

RecordCache::~RecordCache() { releaseSlabs(); }

char* RecordCache::takePageBytes(Page& page, std::size_t bytes) {
  if (platform_ == nullptr) {
    page.heapRecords.reset(new (std::nothrow) char[bytes]);
    return page.heapRecords.get();
  }
  // With 100-byte records a page takes 25600 bytes, so 81 fit in a slab and the next page maps a
  // new one, leaving the tail unused.
  if (slabCount_ == 0 || kSlabBytes - slabUsed_ < bytes) {
    if (slabCount_ == slabCapacity_) {
      std::size_t capacity = slabCapacity_ < 8 ? 8 : slabCapacity_ * 2;
      std::unique_ptr<char*[]> slabs(new (std::nothrow) char*[capacity]);
      if (!slabs) return nullptr;
      // Only the slab pointers are copied; the records stay where they are, so each page's pointer
      // remains valid.
      for (std::size_t i = 0; i < slabCount_; ++i) slabs[i] = slabs_[i];
      slabs_ = std::move(slabs);
      slabCapacity_ = capacity;
    }
    void* slab = platform_->mapMemory(kSlabBytes);
    if (slab == nullptr) return nullptr;
    slabs_[slabCount_++] = static_cast<char*>(slab);
    slabUsed_ = 0;
  }
  char* records = slabs_[slabCount_ - 1] + slabUsed_;
  slabUsed_ += bytes;
  return records;
}

void RecordCache::releaseSlabs() {
  for (std::size_t i = 0; i < slabCount_; ++i) {
    platform_->unmapMemory(slabs_[i], kSlabBytes);
  }
  slabs_.reset();
  slabCapacity_ = 0;
  slabCount_ = 0;
  slabUsed_ = 0;
}

bool RecordCache::hold() {
  // The last test keeps the 32-bit count_ from wrapping to 0.
  if (full_ || count_ >= limitRecords_ || count_ == 0xFFFFFFFFu) {
    full_ = true;
    return false;
  }
  if (count_ % kPageRecords == 0) {
    if (pageCount_ == pageCapacity_) {
      std::size_t capacity = pageCapacity_ < 16 ? 16 : pageCapacity_ * 2;
      std::unique_ptr<Page[]> pages(new (std::nothrow) Page[capacity]);
      if (!pages) {
        full_ = true;
        return false;
      }
      for (std::size_t p = 0; p < pageCount_; ++p) {
        pages[p] = std::move(pages_[p]);
      }
      pages_ = std::move(pages);
      pageCapacity_ = capacity;
    }
    // A page takes no more records than the bound leaves.
    std::size_t records = limitRecords_ - count_;
    // With a bound of 300 records, the second page gets room for 44.
    if (records > kPageRecords) records = kPageRecords;
    Page& page = pages_[pageCount_];
    page.records = takePageBytes(page, records * recordLength_);
    if (page.records == nullptr) {
      full_ = true;
      return false;
    }
    ++pageCount_;
  }
  ++count_;
  return true;
}

bool RecordCache::anyDirty() const {
  for (std::size_t p = 0; p < pageCount_; ++p) {
    if (pages_[p].anyDirty) return true;
  }
  return false;
}

// Dirty records are dropped unwritten, so writeBack must come first if they matter.
void RecordCache::clear() {
  pages_.reset();
  releaseSlabs();
  pageCapacity_ = 0;
  pageCount_ = 0;
  count_ = 0;
  full_ = false;
}

}  // namespace zim
