// SPDX-License-Identifier: MIT

#include "dataxref/scan_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zim::dataxref {
namespace {

// Collects the names found as "NAME" or "NAME*" (special), blank-joined.
class Names : public NameSink {
 public:
  // Copies each name into text, because the view it is given points into the scanned string, which
  // lives only as long as the call to scan. The names keep the order in which they were found, so
  // a comparison also checks that order.
  void nameFound(std::string_view name, bool special) override {
    if (!text.empty()) text += ' ';
    text += name;
    if (special) text += '*';
  }
  std::string text;
};

// Takes the value by copy, since prepareExpression overwrites it in place. That pass has to run
// before the scan: "X+Y*(Z-1)" first becomes "X Y  Z 1 ", and only then do its operands stand as
// four tokens.
std::string scan(std::string value, bool everyToken, bool expression) {
  if (expression) prepareExpression(value);
  Names names;
  scanValue(value, everyToken, names);
  return names.text;
}

// The cases fill these fields by position, and the two bools are neighbours, so swapping them
// still compiles but tests another rule.
struct ScanCase {
  const char* label;
  std::string value;
  bool everyToken;  // the USEDINDI section
  bool expression;  // an "ENTXPR: " value
  std::string expected;
};

// Both ends are included: words(1, 3) gives "W1 W2 W3". The words used here stay under 8
// characters, so the cut to 8 leaves them whole and the same helper can build input and expected
// result.
std::string words(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    if (!text.empty()) text += ' ';
    text += 'W';
    text += std::to_string(i);
  }
  return text;
}

TEST(ScanValue, FindsNamesByTheTokenRules) {
  // The "%" replaces the first "A", so the token's first 255 characters are the marker and 254
  // letters, and "-XYZ" lies beyond them. The marker makes the first word empty; the letters are
  // the second word, cut to 8.
  std::string longToken(255, 'A');
  longToken[0] = '%';
  longToken += "-XYZ";
  // Marked just inside and just past the 255 characters a token keeps.
  std::string markedLast = std::string(254, 'A') + "=B";
  // Here "=" is the 256th character, so the kept part has no marker and names nothing outside
  // USEDINDI. In markedLast it is the 255th and still marks the token, though the "B" after it is
  // lost.
  std::string markedPast = std::string(255, 'A') + "=B";
  // Tokens, markers and runs of blanks far into a value.
  std::string acrossFirstStep = std::string(62, 'X') + " AB=CD";
  // The "%" stands at offset 141, so the scan's whole second step of 64 characters is blank and
  // starts no token.
  std::string longBlankRun = "X" + std::string(140, ' ') + "%Q";
  // The first 64 characters hold neither blank nor marker, so the scan must look ahead to offset
  // 100 to learn that this token is marked.
  std::string markerInSecondStep = std::string(100, 'A') + "%B";
  std::string tildeAtStep = std::string(63, 'X') + "~%T " + "%U";
  // The empty token before this blank uses one of the 40 places, which leaves room for W1 to W39
  // only.
  std::string leadingBlank(1, ' ');
  leadingBlank += words(1, 45);
  const std::vector<ScanCase> cases = {
      {"plain word passed over, percent marks", "TOTAL %AMT", false, false,
       "AMT"},
      {"equals splits", "A=B", false, false, "A B"},
      {"third word ignored", "A=B=C", false, false, "A B"},
      {"a leading marker leaves one word", "=A=B=C", false, false, "A"},
      {"zeros after a marker stay", "0-0X", false, false, "0X"},
      {"equals alone", "=", false, false, ""},
      {"dash in a text", "CUST-NO", false, false, "CUST NO"},
      {"dash in USEDINDI", "CUST-NO", true, false, "CUST NO"},
      {"leading zeros", "007", false, false, "7"},
      {"zero alone", "0", false, false, ""},
      {"zero marks", "0X", false, false, "X"},
      {"inner zeros kept", "%A00", false, false, "A00"},
      {"dollar splits", "A$B", false, false, "A B"},
      {"dollar alone", "$", false, false, ""},
      {"special RSP$", "RSP$", false, false, "RSP$*"},
      {"RSP$ with more is not special", "RSP$X", false, false, "RSP X"},
      {"special MDL$ keeps its dollar", "MDL$", false, false, "MDL$*"},
      {"special HH:MM", "HH:MM", false, false, "HH:MM*"},
      {"marked HH:MM is not special", "%HH:MM", false, false, "HH:MM"},
      {"trailing marker leaves special", "HH:MM=", false, false, "HH:MM*"},
      {"trailing markers leave special", "#T#-%=", false, false, "#T#*"},
      {"a word after a special name", "HH:MM=X", false, false, "HH:MM X"},
      {"a dollar after a special name", "#T#$", false, false, "#T#"},
      {"a zero in front of a special name", "0RSP$", false, false, "RSP"},
      {"special date picture", "MM/DD/YY", false, false, "MM/DD/YY*"},
      {"special sequence", "##SEQN## #T#", false, false, "##SEQN##* #T#*"},
      {"special checksum bytes", "\x87\x87", false, false, "\x87\x87*"},
      {"special name is case exact", "hh:mm", false, false, ""},
      {"names cut to 8", "%CUSTOMERNUMBER", false, false, "CUSTOMER"},
      {"tilde separates", "%A~%B", false, false, "A B"},
      {"tilde in USEDINDI", "A~B", true, false, "A B"},
      {"plain words count in USEDINDI", "TOTAL AMOUNT", true, false,
       "TOTAL AMOUNT"},
      {"several blanks separate", "%A    %B", false, false, "A B"},
      {"all blank", "     ", true, false, ""},
      {"empty", "", true, false, ""},
      {"40 tokens at most", words(1, 45), true, false, words(1, 40)},
      {"leading blank is an empty first token", leadingBlank, true,
       false, words(1, 39)},
      {"token cut after 255, the rest lost", longToken + " %B", false, false,
       "AAAAAAAA B"},
      {"a marker at the 255th character marks", markedLast, false, false,
       "AAAAAAAA"},
      {"a marker past the 255th character is lost", markedPast, false, false,
       ""},
      {"a token across the first 64 characters", acrossFirstStep, false,
       false, "AB CD"},
      {"a long run of blanks", longBlankRun, false, false, "Q"},
      {"a marker far into a token", markerInSecondStep, false, false,
       "AAAAAAAA B"},
      {"a tilde at the 64th character", tildeAtStep, false, false, "T U"},
      {"expression operands", "X+Y*(Z-1)", true, true, "X Y Z 1"},
      {"expression date picture", "D=MM/DD/YY", true, true, "D MM/DD/YY*"},
      {"expression RSP$ call", "RSP$(2)+MDL$", true, true, "RSP$* 2 MDL$*"},
      {"expression function call", "SUBSTR$(X,1)", true, true,
       "SUBSTR? X 1"},
      {"no operator pass outside expressions", "A+B", false, false, ""},
  };
  for (const ScanCase& c : cases) {
    EXPECT_EQ(scan(c.value, c.everyToken, c.expression), c.expected)
        << c.label;
  }
}

// Compares the whole string, blanks included, which the scan tests cannot see. Each replacement
// keeps the length: "*(" leaves two blanks, not one.
TEST(PrepareExpression, TurnsOperatorsIntoBlanks) {
  struct Case {
    std::string value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"X+Y*(Z-1)", "X Y  Z 1 "},
      {"A,B/C^D=E<F>G", "A B C D E F G"},
      {"MM/DD/YY", "MM/DD/YY"},
      {"RSP$(2)", "RSP$ 2 "},
      {"SUBSTR$(X,1)", "SUBSTR? X 1 "},
      {"$($(", "? ? "},
      // Text that already held the hiding forms comes back restored.
      {"MM&DD&YY RSP& MDL&", "MM/DD/YY RSP$ MDL$"},
  };
  for (const Case& c : cases) {
    // A copy is changed, so c.value still holds the input for the failure message.
    std::string value = c.value;
    prepareExpression(value);
    EXPECT_EQ(value, c.expected) << c.value;
  }
}

}  // namespace
}  // namespace zim::dataxref
