// SPDX-License-Identifier: MIT
// The suite's Name, hashed for the checker's tables.

#ifndef CHECK_NAME_H_
#define CHECK_NAME_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/name.h"

namespace zim::check {

// The eight bytes as one word, mixed: a name costs one multiplication.
struct NameHash {
  std::size_t operator()(const Name& name) const {
    std::uint64_t word;
    std::memcpy(&word, name.data(), sizeof word);
    word *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(word ^ (word >> 29));
  }
};

}  // namespace zim::check

#endif  // CHECK_NAME_H_
