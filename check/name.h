// SPDX-License-Identifier: MIT
// The suite's Name, hashed for the checker's tables.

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

struct NameHash {
  std::size_t operator()(const Name& name) const {
    std::uint64_t word;
    std::memcpy(&word, name.data(), sizeof word);
    return mixName(word);
  }
};

}  // namespace zim::check

#endif  // CHECK_NAME_H_
