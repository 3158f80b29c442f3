// SPDX-License-Identifier: MIT

#include "dataxref/scan_value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  if (token.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(token[0]);
  if (!kStartsSpecial[first]) return false;
  for (std::string_view name : kSpecialNames) {
    if (static_cast<unsigned char>(name[0]) != first ||
        !token.starts_with(name)) {
      continue;
    }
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

// The bits below `n` of a word.
std::uint64_t lowBits(std::size_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// examineToken for a marked token of at most 64 characters that is no
// special name, whose markers are the bits of `markers` (bit i for the
// token's character i): its words are found from the bits.
void examineMarkedToken(std::string_view token, std::uint64_t markers,
                        NameSink& sink) {
  const std::size_t size = token.size();
  std::size_t i = 0;
  std::string_view word1;
  if (token[0] == '0') {
    while (i < size && token[i] == '0') ++i;
  } else {
    i = markers == 0 ? size : static_cast<std::size_t>(std::countr_zero(markers));
    word1 = token.substr(0, i);
  }
  const std::uint64_t words = ~markers & lowBits(size) & ~lowBits(i);
  const std::size_t start2 =
      words == 0 ? size : static_cast<std::size_t>(std::countr_zero(words));
  const std::uint64_t partsAfter = markers & ~lowBits(start2);
  const std::size_t end2 =
      partsAfter == 0 ? size
                      : static_cast<std::size_t>(std::countr_zero(partsAfter));
  if (!word1.empty()) sink.nameFound(cutToName(word1), false);
  if (end2 > start2) {
    sink.nameFound(cutToName(token.substr(start2, end2 - start2)), false);
  }
}

// Where the blanks (and "~") and the markers stand among the 64
// characters of a text from `at` on, one bit per character, the first in
// the lowest bit; the places past the text's end count as blanks.
struct ByteMasks {
  std::uint64_t blanks;
  std::uint64_t markers;
};

ByteMasks masksAt(const char* text, std::size_t size, std::size_t at) {
  const std::size_t n = std::min<std::size_t>(size - at, 64);
  const char* bytes = text + at;
  std::uint64_t blanks = 0;
  std::uint64_t markers = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i b =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                                       _mm_cmpeq_epi8(b, _mm_set1_epi8('~')));
    const __m128i marker =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('=')),
                                  _mm_cmpeq_epi8(b, _mm_set1_epi8('-'))),
                     _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('%')),
                                  _mm_cmpeq_epi8(b, _mm_set1_epi8('$'))));
    blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(blank))}
              << i;
    markers |=
        std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(marker))}
        << i;
  }
#endif
  for (; i < n; ++i) {
    const unsigned char c = kCharClass[static_cast<unsigned char>(bytes[i])];
    blanks |= std::uint64_t{(c & kBlank) != 0} << i;
    markers |= std::uint64_t{(c & kMarker) != 0} << i;
  }
  if (n < 64) blanks |= ~std::uint64_t{0} << n;
  return {blanks, markers};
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
  if (size == 0) return;

  // A token runs up to the next blank; a run of blanks separates two. A
  // value that begins with a blank gives an empty first token, which names
  // nothing but counts among the 40. So the tokens begin at the start of
  // every run of non-blanks, found 64 characters at a time.
  std::size_t count = (kCharClass[static_cast<unsigned char>(text[0])] &
                       kBlank) != 0
                          ? 1
                          : 0;
  std::uint64_t blankBefore = 1;  // the text begins a token
  for (std::size_t at = 0; at < size && count < kMaxTokens; at += 64) {
    const ByteMasks masks = masksAt(text, size, at);
    std::uint64_t starts = ~masks.blanks & ((masks.blanks << 1) | blankBefore);
    blankBefore = masks.blanks >> 63;
    for (; starts != 0 && count < kMaxTokens; starts &= starts - 1) {
      ++count;
      const std::size_t offset =
          static_cast<std::size_t>(std::countr_zero(starts));
      const std::size_t pos = at + offset;
      // The token's end, and whether a marker stands among the characters
      // it keeps: characters after the 255th are lost, they mark none.
      std::uint64_t blanksAfter = masks.blanks >> offset;
      std::size_t length;
      bool marked;
      std::uint64_t markers = 0;  // the token's, when it ends in this step
      const bool withinStep = blanksAfter != 0;
      if (withinStep) {
        length = static_cast<std::size_t>(std::countr_zero(blanksAfter));
        markers = (masks.markers >> offset) & lowBits(length);
        marked = markers != 0;
      } else {
        marked = (masks.markers >> offset) != 0;
        std::size_t next = at + 64;
        length = next - pos;
        for (;;) {
          const ByteMasks more = masksAt(text, size, next);
          const std::size_t run =
              more.blanks == 0
                  ? 64
                  : static_cast<std::size_t>(std::countr_zero(more.blanks));
          if (length < kMaxTokenLength) {
            const std::size_t kept = std::min(run, kMaxTokenLength - length);
            const std::uint64_t within =
                kept == 64 ? ~std::uint64_t{0}
                           : (std::uint64_t{1} << kept) - 1;
            marked = marked || (more.markers & within) != 0;
          }
          length += run;
          if (run < 64) break;
          next += 64;
        }
        length = std::min(length, kMaxTokenLength);
      }
      const unsigned char first = static_cast<unsigned char>(text[pos]);
      marked = marked || first == '0';
      // An unmarked token names a data item only as a special name, or in
      // USEDINDI.
      if (!marked && !everyToken && !kStartsSpecial[first]) continue;
      const std::string_view token(text + pos, length);
      if (withinStep && marked && !isSpecialName(token)) {
        examineMarkedToken(token, markers, sink);
      } else {
        examineToken(token, marked, everyToken, sink);
      }
    }
  }
}

}  // namespace zim::dataxref
