// SPDX-License-Identifier: MIT
#include "check/diagnostic.h"

namespace zim::check {

// Builds the quoted form of a text in one pass over its bytes; quoted() supplies the prefix and
// upper-case digits of messages.
std::string quotedWith(std::string_view text, std::string_view byteEscape,
                       const char (&hexDigits)[17]) {
  std::string out = "\"";
  for (char c : text) {
    // As a plain char, 0x87 could be negative and index hexDigits out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      out += byteEscape;
      out += hexDigits[byte >> 4];
      out += hexDigits[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string quoted(std::string_view name) {
  return quotedWith(name, "\\x", "0123456789ABCDEF");
}

}  // namespace zim::check
