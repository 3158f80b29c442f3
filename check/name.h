// Name: an 8-character PRO or data-item name as the suite compares it,
// byte for byte, blanks included; held by value, hashed for the checker's
// tables.

#ifndef CHECK_NAME_H_
#define CHECK_NAME_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

#include "common/config_record.h"

namespace zim::check {

using Name = std::array<char, kNameLength>;

inline Name toName(std::string_view text) {
  Name name;
  name.fill(' ');
  std::memcpy(name.data(), text.data(),
              text.size() < kNameLength ? text.size() : kNameLength);
  return name;
}

inline std::string_view view(const Name& name) {
  return {name.data(), name.size()};
}

struct NameHash {
  std::size_t operator()(const Name& name) const {
    return std::hash<std::string_view>{}(view(name));
  }
};

}  // namespace zim::check

#endif  // CHECK_NAME_H_
