// SortBuffer: a block of bytes the sort owns. Every piece of memory the
// sort takes, from the record area to the merge buffers, is one of these:
// it is got without throwing, so that a lack of memory comes back as a
// result the sort can report, and it is freed when the buffer goes.

#ifndef COMMON_SORT_BUFFER_H_
#define COMMON_SORT_BUFFER_H_

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace zim {

class SortBuffer {
 public:
  SortBuffer() = default;
  ~SortBuffer() { std::free(data_); }
  SortBuffer(SortBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  SortBuffer& operator=(SortBuffer&& other) noexcept {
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
    void* grown = std::realloc(data_, size);
    if (grown == nullptr) return false;
    data_ = static_cast<char*>(grown);
    size_ = size;
    return true;
  }
  void release() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }

  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // The bytes as an array of a trivially copyable type.
  template <typename T>
  T* as() const {
    return reinterpret_cast<T*>(data_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zim

#endif  // COMMON_SORT_BUFFER_H_
