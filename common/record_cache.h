// RecordCache: copies of the fixed-length records of a KeyedFile, by slot,
// so that reading a record held here costs no system call. It holds the
// slots from 0 up, as many as a bound on their bytes allows.

#ifndef COMMON_RECORD_CACHE_H_
#define COMMON_RECORD_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zim {

// Copies of the records in slots 0 to count() - 1, up to a bound on their
// bytes; the slots after them are read from the file. Memory grows with
// the records held. No memory for more is not an error: the records that
// do not fit are simply not held.
class RecordCache {
 public:
  static constexpr std::size_t kLimitBytes = 64u << 20;

  RecordCache(std::size_t recordLength, std::size_t limitBytes = kLimitBytes);

  // The copy of `slot`, or nullptr when it is not held.
  const char* find(std::uint32_t slot) const {
    return slot < count_ ? bytes_.get() + slot * recordLength_ : nullptr;
  }
  // Keeps `record` as the slot's copy: replaces a held one, or adds the
  // slot right after the last one held while the bound allows.
  void store(std::uint32_t slot, const char* record);
  void clear() { count_ = 0; }
  std::uint32_t count() const { return count_; }

 private:
  bool grow();

  std::size_t recordLength_;
  std::size_t limitRecords_;
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;  // records that bytes_ has room for
  std::uint32_t count_ = 0;
};

}  // namespace zim

#endif  // COMMON_RECORD_CACHE_H_
