// SPDX-License-Identifier: MIT
// Eight bytes taken as one 64-bit word in a fixed byte order, whatever the
// machine's own: a big-endian word compares as its bytes do (the sort's
// keys and short records); a little-endian word holds the first byte in
// its lowest bits (the line file's scans of eight bytes at a time).

#ifndef COMMON_BYTE_WORDS_H_
#define COMMON_BYTE_WORDS_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace zim {

inline std::uint64_t loadBigEndian(const void* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::little) {
    value = __builtin_bswap64(value);
  }
  return value;
}

inline void storeBigEndian(std::uint64_t value, void* bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    value = __builtin_bswap64(value);
  }
  std::memcpy(bytes, &value, sizeof value);
}

inline std::uint64_t loadLittleEndian(const void* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) {
    value = __builtin_bswap64(value);
  }
  return value;
}

inline void storeLittleEndian(std::uint64_t value, void* bytes) {
  if constexpr (std::endian::native == std::endian::big) {
    value = __builtin_bswap64(value);
  }
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace zim

#endif  // COMMON_BYTE_WORDS_H_
