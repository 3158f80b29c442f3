#include "common/record_cache.h"

#include <cstring>
#include <new>

namespace zim {

RecordCache::RecordCache(std::size_t recordLength, std::size_t limitBytes)
    : recordLength_(recordLength),
      limitRecords_(recordLength == 0 ? 0 : limitBytes / recordLength) {}

void RecordCache::store(std::uint32_t slot, const char* record) {
  if (slot > count_) return;  // slots after a gap are not held
  if (slot == count_) {
    if (count_ == capacity_ && !grow()) return;
    ++count_;
  }
  std::memcpy(bytes_.get() + slot * recordLength_, record, recordLength_);
}

bool RecordCache::grow() {
  if (capacity_ >= limitRecords_) return false;
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_ * 2;
  if (capacity > limitRecords_) capacity = limitRecords_;
  std::unique_ptr<char[]> bytes(new (std::nothrow)
                                    char[capacity * recordLength_]);
  if (!bytes) return false;
  if (count_ > 0) {
    std::memcpy(bytes.get(), bytes_.get(), count_ * recordLength_);
  }
  bytes_ = std::move(bytes);
  capacity_ = capacity;
  return true;
}

}  // namespace zim
