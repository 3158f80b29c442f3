// SPDX-License-Identifier: MIT

#include "dataxref/scan_value.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zim::dataxref {

namespace {

// Names recognised in every section; a token is one when, after its
// markers have become blanks, it is the name followed only by blanks.
constexpr std::array<std::string_view, 7> kSpecialNames = {
    "HH:MM", "MM/DD/YY", "##SEQN##", "#T#", std::string_view("\x87\x87", 2),
    "RSP$",  "MDL$",
};

// The operators and brackets that separate the operands of an expression,
// as a table over all byte values.
constexpr std::array<bool, 256> kIsOperator = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("(),+-*/^=<>")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

// What a character is to the token scan, as a table over all byte values:
// a blank or "~" ends a token; "=", "-", "%" and "$" mark a token of a
// text as naming data items (and so does a "0" at its start).
constexpr unsigned char kBlank = 1;
constexpr unsigned char kMarker = 2;
constexpr std::array<unsigned char, 256> kCharClass = [] {
  std::array<unsigned char, 256> table{};
  table[static_cast<unsigned char>(' ')] = kBlank;
  table[static_cast<unsigned char>('~')] = kBlank;
  for (char c : std::string_view("=-%$")) {
    table[static_cast<unsigned char>(c)] = kMarker;
  }
  return table;
}();

// Whether a character can begin a special name.
constexpr std::array<bool, 256> kStartsSpecial = [] {
  std::array<bool, 256> table{};
  for (std::string_view name : kSpecialNames) {
    table[static_cast<unsigned char>(name[0])] = true;
  }
  return table;
}();

// Replaces every `from` in `text` by `to` (of the same length), scanning
// from the left and going on after each replacement, so that occurrences
// never overlap.
void replaceAll(std::span<char> text, std::string_view from,
                std::string_view to) {
  std::string_view view(text.data(), text.size());
  std::size_t at = view.find(from);
  while (at != std::string_view::npos) {
    std::memcpy(text.data() + at, to.data(), to.size());
    at = view.find(from, at + from.size());
  }
}

// The bytes that part the words of a marked token: "=", "-", "%" and,
// unless the token is a special name, "$".
constexpr std::array<bool, 256> kPartsWords = [] {
  std::array<bool, 256> table{};
  for (char c : std::string_view("=-%$")) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

// Whether a token (no blanks) is a special name, followed by nothing but
// "=", "-" and "%": the markers that become blanks. A token that begins
// with a marker or a "0" is none, since that character becomes a blank.
bool isSpecialName(std::string_view token) {
  if (token.empty() ||
      !kStartsSpecial[static_cast<unsigned char>(token[0])]) {
    return false;
  }
  for (std::string_view name : kSpecialNames) {
    if (!token.starts_with(name)) continue;
    return std::all_of(token.begin() + static_cast<std::ptrdiff_t>(name.size()),
                       token.end(),
                       [](char c) { return c == '=' || c == '-' || c == '%'; });
  }
  return false;
}

std::string_view cutToName(std::string_view word) {
  return word.substr(0, std::min<std::size_t>(word.size(), 8));
}

// Examines one token (at most 255 characters, no blanks; `marked` when it
// holds a marker or begins with "0") and hands its names, at most two, to
// the sink.
//
// A marked token is read as if its markers and its leading zeros were
// blanks (a "$" only when the token is no special name): its first word
// runs from its first character to the first such blank, so a token that
// begins with one has an empty first word; its second word is the next
// run after the blanks. Every marked token changes that way, so both of
// its words count in every section.
void examineToken(std::string_view token, bool marked, bool everyToken,
                  NameSink& sink) {
  const std::size_t size = token.size();
  const bool special = isSpecialName(token);
  if (!marked || special) {
    // An unmarked token is one word, the name: in a text it names a data
    // item only as a special name. A special name is the one word of its
    // token.
    if (special) {
      std::size_t end = 1;
      while (end < size && token[end] != '=' && token[end] != '-' &&
             token[end] != '%') {
        ++end;
      }
      sink.nameFound(cutToName(token.substr(0, end)), true);
    } else if (everyToken && size != 0) {
      sink.nameFound(cutToName(token), false);
    }
    return;
  }

  auto parts = [&token](std::size_t i) {
    return kPartsWords[static_cast<unsigned char>(token[i])];
  };
  std::size_t i = 0;
  std::string_view word1;
  if (token[0] == '0') {
    while (i < size && token[i] == '0') ++i;
  } else {
    while (i < size && !parts(i)) ++i;
    word1 = token.substr(0, i);
  }
  while (i < size && parts(i)) ++i;
  const std::size_t start2 = i;
  while (i < size && !parts(i)) ++i;
  std::string_view word2 = token.substr(start2, i - start2);
  if (!word1.empty()) sink.nameFound(cutToName(word1), false);
  if (!word2.empty()) sink.nameFound(cutToName(word2), false);
}

}  // namespace

void prepareExpression(std::span<char> value) {
  // The date picture and the two special names ending in "$" are hidden
  // from the operator pass and restored after it.
  replaceAll(value, "MM/DD/YY", "MM&DD&YY");
  replaceAll(value, "RSP$", "RSP&");
  replaceAll(value, "MDL$", "MDL&");
  // A function call: its name ends in "?" and can match no definition.
  replaceAll(value, "$(", "? ");
  // Every operator becomes a blank; a blank is no operator, so one pass
  // over the set does what one pass per operator would.
  for (char& c : value) {
    if (kIsOperator[static_cast<unsigned char>(c)]) c = ' ';
  }
  replaceAll(value, "MM&DD&YY", "MM/DD/YY");
  replaceAll(value, "RSP&", "RSP$");
  replaceAll(value, "MDL&", "MDL$");
}

void scanValue(std::string_view value, bool everyToken, NameSink& sink) {
  const char* text = value.data();
  const std::size_t size = value.size();
  // Every "~" counts as a blank: it separates tokens like one.
  auto classOf = [text](std::size_t i) {
    return kCharClass[static_cast<unsigned char>(text[i])];
  };

  // A token runs up to the next blank; a run of blanks separates two. A
  // value that begins with a blank gives an empty first token, which names
  // nothing but counts among the 40.
  std::size_t pos = 0;
  for (std::size_t count = 0; count < kMaxTokens; ++count) {
    std::size_t end = pos;
    // Characters after the 255th are lost; they start no token and mark
    // none.
    const std::size_t kept = std::min(size, pos + kMaxTokenLength);
    unsigned char classes = 0;
    while (end < kept && (classOf(end) & kBlank) == 0) classes |= classOf(end++);
    while (end < size && (classOf(end) & kBlank) == 0) ++end;
    const std::size_t length = std::min(end - pos, kMaxTokenLength);
    const bool marked =
        (classes & kMarker) != 0 || (length != 0 && text[pos] == '0');
    examineToken({text + pos, length}, marked, everyToken, sink);
    pos = end;
    while (pos < size && (classOf(pos) & kBlank) != 0) ++pos;
    if (pos >= size) break;  // the rest is empty or only blanks
  }
}

}  // namespace zim::dataxref
