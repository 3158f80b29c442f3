// SPDX-License-Identifier: MIT
// Finding data-item names in the free text of a value.
//
// prepareExpression turns the operators and brackets of an expression
// into blanks, so that every operand becomes a token of its own; the date
// picture MM/DD/YY and the names RSP$ and MDL$ keep their characters.
//
// scanValue cuts a value into at most 40 tokens at blanks (at most 255
// characters each) and hands each data-item name it finds to a NameSink:
// at most two names per token, each cut to 8 characters. Outside
// expressions only a token with a marker ("=", "-", "%", "$" or a leading
// "0") names data items; while every token counts (the USEDINDI section)
// any token does. A special name ("HH:MM", "MM/DD/YY", "##SEQN##", "#T#",
// two 0x87 bytes, "RSP$", "MDL$") is recognised in every section.
//
// prepareExpression changes the value in place; scanValue only reads it
// ("~" separates tokens like a blank). Both take time proportional to the
// value's length, so the caller may hand only the value up to its last
// non-blank character: trailing blanks make no token and take part in no
// replacement.

#ifndef DATAXREF_SCAN_VALUE_H_
#define DATAXREF_SCAN_VALUE_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace zim::dataxref {

inline constexpr std::size_t kMaxTokens = 40;
inline constexpr std::size_t kMaxTokenLength = 255;

// Receives the names that scanValue finds, in the order found.
class NameSink {
 public:
  virtual ~NameSink() = default;
  // `name`: 1 to 8 characters, no blanks; `special`: a special name, to be
  // marked "SPCL".
  virtual void nameFound(std::string_view name, bool special) = 0;
};

void prepareExpression(std::span<char> value);

// `everyToken`: the current section is USEDINDI, so tokens without a
// marker name data items too.
void scanValue(std::string_view value, bool everyToken, NameSink& sink);

}  // namespace zim::dataxref

#endif  // DATAXREF_SCAN_VALUE_H_
