// SPDX-License-Identifier: MIT

#include "common/decimal.h"

namespace zim {

namespace {

std::int64_t power10(int n) {
  std::int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

}  // namespace

std::uint64_t digitsValue(const char* digits, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) {
    // The low four bits of each byte; a blank (0x20) counts as 0. A byte
    // whose low bits exceed 9 (":" to "?", or a letter such as "J") is not
    // refused: its low bits, 10 to 15, are added as they are, so "0J"
    // counts as 0 * 10 + 10 = 10.
    v = v * 10 + (static_cast<unsigned char>(digits[i]) & 0x0F);
  }
  return v;
}

void putDigits(std::uint64_t value, int width, char* out) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

std::int64_t DecimalField::value() const {
  auto v = static_cast<std::int64_t>(digitsValue(digits_, width_));
  return isNegative() ? -v : v;
}

void DecimalField::assign(std::int64_t value) {
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  magnitude %= static_cast<std::uint64_t>(power10(width_));
  putDigits(magnitude, width_, digits_);
  if (signed_) *negative_ = value < 0 && magnitude != 0;
}

void addDecimal(DecimalField& destination, const DecimalField& source) {
  destination.assign(destination.value() + source.value());
}

void subtractDecimal(DecimalField& destination, const DecimalField& source) {
  destination.assign(destination.value() - source.value());
}

void addDecimal(DecimalField& destination, std::int64_t amount) {
  destination.assign(destination.value() + amount);
}

Comparison compareDecimal(const DecimalField& a, const DecimalField& b) {
  std::int64_t x = a.value();
  std::int64_t y = b.value();
  if (x < y) return Comparison::kLess;
  if (x > y) return Comparison::kGreater;
  return Comparison::kEqual;
}

std::int32_t decimalToBinary(const DecimalField& source, int bytes) {
  auto v = static_cast<std::uint64_t>(source.value());
  switch (bytes) {
    case 1:
      return static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
    case 2:
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    default:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
}

void binaryToDecimal(std::int64_t value, DecimalField& destination) {
  destination.assign(value);
}

void binaryToDecimalSeparateSign(std::int64_t value, char* sign,
                                 DecimalField& destination) {
  *sign = value < 0 ? '-' : '+';
  // Only the digits that fit are kept, so the magnitude is cut before it
  // becomes a signed value again (the lowest int64 has no positive twin).
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  destination.assign(static_cast<std::int64_t>(
      magnitude % static_cast<std::uint64_t>(power10(destination.width()))));
}

std::uint16_t decimalToIndex(const DecimalField& source) {
  std::string_view d = source.digits();
  auto below0 = [](char c) { return static_cast<unsigned char>(c) < '0'; };
  // A negative sign counts as a last byte below "0", in a field of any
  // width.
  if (below0(d.back()) || source.isNegative()) return 65535;
  if (d.size() == 1) return static_cast<std::uint16_t>(d[0] & 0x0F);
  std::size_t i = 0;
  while (i < d.size() && d[i] == '0') ++i;
  std::size_t remaining = d.size() - i;
  if (remaining > 5) return 65535;
  if (remaining == 5 && static_cast<unsigned char>(d[i]) > '3') return 65535;
  return static_cast<std::uint16_t>(digitsValue(d.data() + i,
                                                static_cast<int>(remaining)));
}

}  // namespace zim
