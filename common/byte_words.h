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

// Nonzero when some byte of `word` is a control character (below 0x20);
// in a little-endian word the lowest bit set is the high bit of the first
// one (a borrow can mark bytes after it, never one before it).
constexpr std::uint64_t controlBytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  return (word - kOnes * ' ') & ~word & (kOnes * 0x80);
}

}  // namespace zim

#endif  // COMMON_BYTE_WORDS_H_
