// SPDX-License-Identifier: MIT
// The suite's Name, hashed for the checker's tables.

#ifndef CHECK_NAME_H_
#define CHECK_NAME_H_

#include <cstddef>
#include <functional>
#include <string_view>

#include "common/name.h"

namespace zim::check {

struct NameHash {
  std::size_t operator()(const Name& name) const {
    return std::hash<std::string_view>{}(name.view());
  }
};

}  // namespace zim::check

#endif  // CHECK_NAME_H_
