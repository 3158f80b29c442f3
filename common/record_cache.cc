// SPDX-License-Identifier: MIT

#include "common/record_cache.h"

#include <new>
#include <utility>

namespace zim {

RecordCache::RecordCache(std::size_t recordLength, std::size_t limitBytes)
    : recordLength_(recordLength),
      limitRecords_(recordLength == 0 ? 0 : limitBytes / recordLength) {}

RecordCache::~RecordCache() = default;

bool RecordCache::hold() {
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
    if (records > kPageRecords) records = kPageRecords;
    Page& page = pages_[pageCount_];
    page.records.reset(new (std::nothrow) char[records * recordLength_]);
    if (!page.records) {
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

void RecordCache::clear() {
  pages_.reset();
  pageCapacity_ = 0;
  pageCount_ = 0;
  count_ = 0;
  full_ = false;
}

}  // namespace zim
