// SPDX-License-Identifier: MIT
// DecimalField: a fixed-width field of n ASCII decimal digits (1 to 18),
// unsigned, or signed with its sign kept beside the digits. Counters,
// lengths and sequence numbers are computed on such fields modulo 10^n:
// digits that do not fit are lost without a signal.
//
// Digits are read by their low four bits, so a blank inside a field counts
// as 0. The digits of a field live in a record, so a DecimalField is a
// view over n characters of a record area plus, for a signed field, its
// sign.

#ifndef COMMON_DECIMAL_H_
#define COMMON_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zim {

class DecimalField {
 public:
  // An unsigned field over `width` characters at `digits`.
  DecimalField(char* digits, int width)
      : digits_(digits), width_(width), signed_(false) {}
  // A signed field; `negative` holds its sign.
  DecimalField(char* digits, int width, bool* negative)
      : digits_(digits), width_(width), signed_(true), negative_(negative) {}

  int width() const { return width_; }
  bool isNegative() const { return signed_ && *negative_; }
  std::string_view digits() const {
    return {digits_, static_cast<std::size_t>(width_)};
  }

  // The exact value the field holds.
  std::int64_t value() const;
  // Stores `value` modulo 10^width (its absolute value if unsigned).
  void assign(std::int64_t value);

 private:
  char* digits_;
  int width_;
  bool signed_;
  bool* negative_ = nullptr;
};

enum class Comparison { kLess, kEqual, kGreater };

void addDecimal(DecimalField& destination, const DecimalField& source);
void subtractDecimal(DecimalField& destination, const DecimalField& source);
// Adds or subtracts a binary amount, as with a source field holding it.
void addDecimal(DecimalField& destination, std::int64_t amount);
Comparison compareDecimal(const DecimalField& a, const DecimalField& b);

// The value modulo 2^(8 * bytes), bytes = 1, 2 or 4, as two's complement.
std::int32_t decimalToBinary(const DecimalField& source, int bytes);
// The last n digits of |value|; a signed destination also takes the sign.
void binaryToDecimal(std::int64_t value, DecimalField& destination);
// The same, with a separate sign character ("+" or "-") written in
// `sign` in front of the digits.
void binaryToDecimalSeparateSign(std::int64_t value, char* sign,
                                 DecimalField& destination);
// The 16-bit value of a table index or length; 65535 for a field that
// cannot be one (see decimal.cc).
std::uint16_t decimalToIndex(const DecimalField& source);

// Writes the last `width` digits of `value` (non-negative) into `out`.
void putDigits(std::uint64_t value, int width, char* out);
// The value of `width` digits at `digits`, each taken by its low 4 bits.
std::uint64_t digitsValue(const char* digits, int width);

}  // namespace zim

#endif  // COMMON_DECIMAL_H_
