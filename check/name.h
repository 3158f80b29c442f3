// SPDX-License-Identifier: MIT
// The suite's Name, hashed for the checker's tables: an eight-byte word
// (a name, or a record's tag) mixed whole, or spread over an open table.

#ifndef CHECK_NAME_H_
#define CHECK_NAME_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/name.h"

namespace zim::check {

// The eight bytes as one word, mixed so that every bit of the name counts
// in every bit of the hash (names often differ only in their last
// characters, the high bytes of the word).
inline std::size_t mixName(std::uint64_t word) {
  word ^= word >> 33;
  word *= 0xFF51AFD7ED558CCDull;
  word ^= word >> 33;
  word *= 0xC4CEB9FE1A85EC53ull;
  word ^= word >> 33;
  return static_cast<std::size_t>(word);
}

// The slot of the word in an open table of 2 to the `bits` slots (1 to
// 63 bits): the high bits of a multiplicative hash, which depend on every
// byte of the word, its last characters too.
inline constexpr std::size_t spreadWord(std::uint64_t word, unsigned bits) {
  return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15ull) >>
                                  (64 - bits));
}

struct NameHash {
  std::size_t operator()(const Name& name) const {
    std::uint64_t word;
    std::memcpy(&word, name.data(), sizeof word);
    return mixName(word);
  }
};

}  // namespace zim::check

#endif  // CHECK_NAME_H_
