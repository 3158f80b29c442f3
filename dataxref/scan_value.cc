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

std::string_view withoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view()
                                       : text.substr(0, end + 1);
}

bool isSpecialName(std::string_view workToken) {
  if (workToken.empty() ||
      !kStartsSpecial[static_cast<unsigned char>(workToken[0])]) {
    return false;
  }
  std::string_view word = withoutTrailingBlanks(workToken);
  return std::find(kSpecialNames.begin(), kSpecialNames.end(), word) !=
         kSpecialNames.end();
}

std::string_view cutToName(std::string_view word) {
  return word.substr(0, std::min<std::size_t>(word.size(), 8));
}

// Examines one token (at most 255 characters, no blanks; `marked` when it
// holds a marker or begins with "0") and hands its names, at most two, to
// the sink.
void examineToken(std::string_view token, bool marked, bool everyToken,
                  NameSink& sink) {
  const std::size_t size = token.size();
  if (!marked) {
    // No marker: the work form is the token itself. In a text it names a
    // data item only as a special name; while every token counts it is
    // one word, the name.
    const bool special = isSpecialName(token);
    if (!everyToken) {
      if (special) sink.nameFound(token, true);
    } else if (size != 0) {
      sink.nameFound(cutToName(token), special);
    }
    return;
  }

  char work[kMaxTokenLength];
  std::memcpy(work, token.data(), size);
  bool changed = false;
  for (std::size_t i = 0; i < size; ++i) {
    if (work[i] == '=' || work[i] == '-' || work[i] == '%') {
      work[i] = ' ';
      changed = true;
    }
  }
  for (std::size_t i = 0; i < size && work[i] == '0'; ++i) {
    work[i] = ' ';
    changed = true;
  }

  const std::string_view workToken(work, size);
  const bool special = isSpecialName(workToken);
  if (!special) {
    for (std::size_t i = 0; i < size; ++i) {
      if (work[i] == '$') {
        work[i] = ' ';
        changed = true;
      }
    }
    if (!everyToken && !changed) return;  // a plain word of a text
  }

  // word1 runs to the first blank; word2 follows the blanks after it.
  std::size_t end1 = workToken.find(' ');
  if (end1 == std::string_view::npos) end1 = size;
  std::size_t start2 = end1;
  while (start2 < size && work[start2] == ' ') ++start2;
  std::size_t end2 = start2;
  while (end2 < size && work[end2] != ' ') ++end2;

  std::string_view word1 = workToken.substr(0, end1);
  std::string_view word2 = workToken.substr(start2, end2 - start2);
  if (!word1.empty()) sink.nameFound(cutToName(word1), special);
  if (!word2.empty()) sink.nameFound(cutToName(word2), special);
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
