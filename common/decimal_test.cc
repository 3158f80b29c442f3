// SPDX-License-Identifier: MIT

#include "common/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace zim {
namespace {

// A field over its own characters, signed or not.
struct Field {
  // `field` is set in the body, once `digits` and `negative` have their values, because it points
  // into both.
  explicit Field(std::string text, bool isSigned = false, bool neg = false)
      : digits(std::move(text)), negative(neg) {
    int width = static_cast<int>(digits.size());
    field = isSigned ? DecimalField(digits.data(), width, &negative)
                     : DecimalField(digits.data(), width);
  }
  // A copied `field` would still point at the characters and sign of the source object. Deleting
  // the copy also leaves the struct without an implicit move.
  Field(const Field&) = delete;
  std::string digits;
  bool negative;
  // A placeholder until the constructor body runs; nothing may read or assign through it.
  DecimalField field{nullptr, 0};
};

TEST(DecimalTest, AddAndSubtractWrapModuloTheWidth) {
  struct Case {
    const char* destination;
    bool isSigned;
    bool negative;
    const char* source;
    bool sourceNegative;
    bool subtract;
    const char* digits;
    bool resultNegative;
  };
  // Results are cut to the destination's width: 12345 + 99999 = 112344 leaves "12344", and 18
  // nines + 2 = 10^18 + 1 leaves a final 1. An unsigned destination also loses the sign, so 5 +
  // -10 gives "05".
  const Case cases[] = {
      {"999", false, false, "001", false, false, "000", false},
      {"99999", false, false, "1", false, false, "00000", false},
      {"0010", true, false, "16", false, true, "0006", true},
      {"0006", true, true, "0006", true, true, "0000", false},  // -6 - -6
      {"0006", true, true, "6", false, false, "0000", false},   // -6 + 6: +0
      {"0010", false, false, "16", false, true, "0006", false},  // |-6|
      {"12345", false, false, "99999", false, false, "12344", false},
      {" 1 2", false, false, "1", false, false, "0103", false},  // blanks are 0
      {"0J", false, false, "1", false, false, "11", false},  // "J" is 10
      {"999999999999999999", false, false, "2", false, false,
       "000000000000000001", false},
      {"05", true, false, "0010", true, false, "05", true},  // 5 + -10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.destination) + (c.subtract ? " - " : " + ") +
                 c.source);
    Field destination(c.destination, c.isSigned, c.negative);
    // The source is signed in every case, so one table covers both signs; only the destination
    // varies between signed and unsigned.
    Field source(c.source, true, c.sourceNegative);
    if (c.subtract) {
      subtractDecimal(destination.field, source.field);
    } else {
      addDecimal(destination.field, source.field);
    }
    // Reads the backing string and not the view, which shows that the result was written in place,
    // over the original characters.
    EXPECT_EQ(destination.digits, c.digits);
    EXPECT_EQ(destination.field.isNegative(), c.resultNegative);
  }
}

TEST(DecimalTest, CompareByValue) {
  Field minusSix("0006", true, true);
  Field zero("0", true);
  // The sign is set but the digits are zero, so value() gives -0, which is plain 0, and the
  // comparison below finds it equal to an unsigned-looking zero of another width.
  Field minusZero("000", true, true);
  Field twelve("00012");
  Field twelveShort("12");
  EXPECT_EQ(compareDecimal(minusSix.field, zero.field), Comparison::kLess);
  EXPECT_EQ(compareDecimal(zero.field, minusZero.field), Comparison::kEqual);
  EXPECT_EQ(compareDecimal(twelve.field, twelveShort.field),
            Comparison::kEqual);
  EXPECT_EQ(compareDecimal(twelve.field, minusSix.field),
            Comparison::kGreater);
}

TEST(DecimalTest, ToAndFromBinary) {
  Field big("70000");
  EXPECT_EQ(decimalToBinary(big.field, 4), 70000);
  // 70000 - 65536 = 4464; the casts make the comparison one of bit patterns, whatever the sign of
  // the narrowed result.
  EXPECT_EQ(static_cast<std::uint16_t>(decimalToBinary(big.field, 2)),
            70000 % 65536);
  // 70000 - 273 * 256 = 112.
  EXPECT_EQ(static_cast<std::uint8_t>(decimalToBinary(big.field, 1)),
            70000 % 256);
  Field minus("0300", true, true);
  EXPECT_EQ(decimalToBinary(minus.field, 2), -300);
  EXPECT_EQ(decimalToBinary(minus.field, 4), -300);
  // Modulo 256, -300 is 212, which decimalToBinary returns as the signed byte -44.
  EXPECT_EQ(static_cast<std::uint8_t>(decimalToBinary(minus.field, 1)),
            static_cast<std::uint8_t>(-300));

  // Starts with no digits at all, so a position left unwritten would show as an "X".
  Field out("XXXX");
  binaryToDecimal(123456, out.field);
  EXPECT_EQ(out.digits, "3456");
  binaryToDecimal(-42, out.field);
  EXPECT_EQ(out.digits, "0042");
  Field signedOut("XXX", true);
  binaryToDecimal(-42, signedOut.field);
  EXPECT_EQ(signedOut.digits, "042");
  EXPECT_TRUE(signedOut.field.isNegative());
  // The magnitude is cut to three digits before the sign is decided: 1000 leaves 000, and a zero
  // is stored without a minus.
  binaryToDecimal(-1000, signedOut.field);
  EXPECT_EQ(signedOut.digits, "000");
  EXPECT_FALSE(signedOut.field.isNegative());

  char sign = '?';
  Field page("XX");
  binaryToDecimalSeparateSign(7, &sign, page.field);
  EXPECT_EQ(std::string(1, sign) + page.digits, "+07");
  binaryToDecimalSeparateSign(-123, &sign, page.field);
  EXPECT_EQ(std::string(1, sign) + page.digits, "-23");
  // The magnitude is 9223372036854775808, which has no positive int64 twin; its last two digits
  // are 08.
  binaryToDecimalSeparateSign(INT64_MIN, &sign, page.field);
  EXPECT_EQ(std::string(1, sign) + page.digits, "-08");
}

TEST(DecimalTest, ToIndex) {
  struct Case {
    const char* digits;
    bool negative;
    std::uint16_t index;
  };
  // After leading zeros, five digits are accepted only up to 39999 and six or more are refused. A
  // blank in the last place is below "0" and gives 65535, while one in front is read as 0, so "
  // 12" is 12.
  const Case cases[] = {
      {"39999", false, 39999}, {"40000", false, 65535},
      {"0039999", false, 39999}, {"0040000", false, 65535},
      {"100000", false, 65535}, {"0012", false, 12},
      {"0000", false, 0},       {"001 ", false, 65535},
      {"12", true, 65535},      {"7", false, 7},
      {" ", false, 65535},      {"3", true, 65535},
      {" 12", false, 12},
  };
  for (const Case& c : cases) {
    // The flag is passed twice: a negative case needs a signed field to hold its sign, and the
    // other cases use unsigned ones.
    Field field(c.digits, c.negative, c.negative);
    EXPECT_EQ(decimalToIndex(field.field), c.index)
        << "\"" << c.digits << "\"" << (c.negative ? " negative" : "");
  }
}

}  // namespace
}  // namespace zim
