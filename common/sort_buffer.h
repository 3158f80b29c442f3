// SPDX-License-Identifier: MIT
// SortBuffer: a block of bytes the sort owns. Every piece of memory the
// sort takes, from the record area to the merge buffers, is one of these:
// it is got without throwing, so that a lack of memory comes back as a
// result the sort can report, and it is freed when the buffer goes.
//
// A buffer given a platform is a mapping of the platform's: aligned to
// 2 MiB and advised for huge pages before its first touch, so that the
// large tables of the records in memory are not filled one small page at
// a time. Other buffers come from the C heap.

#ifndef COMMON_SORT_BUFFER_H_
#define COMMON_SORT_BUFFER_H_

#include <cstddef>
#include <cstdlib>
#include <utility>

#include "common/platform.h"

namespace zim {

class SortBuffer {
 public:
  SortBuffer() = default;
  // Mapped by `platform` when one is given.
  explicit SortBuffer(Platform* platform) : platform_(platform) {}
  ~SortBuffer() { release(); }
  SortBuffer(SortBuffer&& other) noexcept
      : platform_(other.platform_),
        data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  SortBuffer& operator=(SortBuffer&& other) noexcept {
    std::swap(platform_, other.platform_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }

  // Makes the buffer `size` bytes, keeping the bytes both sizes share;
  // false, and the buffer unchanged, when the memory cannot be had.
  bool resize(std::size_t size) {
    if (size == 0) {
      release();
      return true;
    }
    void* grown;
    if (platform_ == nullptr) {
      grown = std::realloc(data_, size);
    } else {
      size = (size + kPage - 1) / kPage * kPage;
      grown = data_ == nullptr ? platform_->mapMemory(size)
                               : platform_->remapMemory(data_, size_, size);
    }
    if (grown == nullptr) return false;
    data_ = static_cast<char*>(grown);
    size_ = size;
    return true;
  }
  void release() {
    if (platform_ == nullptr) {
      std::free(data_);
    } else if (data_ != nullptr) {
      platform_->unmapMemory(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
  }

  char* data() const { return data_; }
  // What the buffer holds, rounded up to whole pages when mapped.
  std::size_t size() const { return size_; }
  // The bytes as an array of a trivially copyable type.
  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(data_);
  }

 private:
  static constexpr std::size_t kPage = 4096;

  Platform* platform_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_BUFFER_H_
