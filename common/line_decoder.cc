#include "common/line_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/byte_words.h"

namespace zim {

namespace {

constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Words of 8 bytes, the first byte in the lowest bits (loadLittleEndian).
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kBlankWord = kOnes * ' ';

// Nonzero when some byte of `word` is a control character (below 0x20);
// the lowest bit set is the high bit of the first one (a borrow can mark
// bytes after it, never one before it).
constexpr std::uint64_t controlBytes(std::uint64_t word) {
  return (word - kBlankWord) & ~word & kHighBits;
}

// The bytes of `word` before its first control character.
std::size_t ordinaryBytes(std::uint64_t controls) {
  return static_cast<std::size_t>(std::countr_zero(controls)) / 8;
}

}  // namespace

LineDecoder::LineDecoder(char* area, std::size_t areaSize)
    : area_(area), areaSize_(areaSize), limit_(areaSize) {
  if (areaSize_ > 0) std::memset(area_, ' ', areaSize_);
}

void LineDecoder::setRules(std::size_t maxLength, bool expandTabs) {
  limit_ = maxLength < areaSize_ ? maxLength : areaSize_;
  expandTabs_ = expandTabs;
}

void LineDecoder::dropRecord() {
  // The dropped record's bytes, and what its word stores left past them.
  const std::size_t dirt = std::min(length_ + 8, areaSize_);
  if (dirt > dirty_) dirty_ = dirt;
  afterCr_ = false;
}

LineDecoder::Step LineDecoder::take(std::string_view bytes) {
  const char* const first = bytes.data();
  const char* p = first;
  const char* const e = first + bytes.size();
  if (afterCr_) {
    if (p == e) return {0, Stop::kMore};
    afterCr_ = false;
    if (*p == '\n' || *p == '\f') ++p;
    return {static_cast<std::size_t>(p - first), Stop::kLineEnd};
  }
  char* const area = area_;
  const std::size_t limit = limit_;
  std::size_t n = length_;
  for (;;) {
    // A run of bytes that are not control characters, a word at a time,
    // over the bytes given that the record still has room for. A whole
    // word is stored; the bytes after a control character in it are
    // stored again or blanked later, as n never moves past a byte without
    // storing it.
    const std::size_t room = limit - n;
    const char* const wordsEnd =
        static_cast<std::size_t>(e - p) < room ? e : p + room;
    char* out = area + n;
    while (wordsEnd - p >= 8) {
      const std::uint64_t word = loadLittleEndian(p);
      storeLittleEndian(word, out);
      const std::uint64_t controls = controlBytes(word);
      if (controls != 0) {
        const std::size_t ordinary = ordinaryBytes(controls);
        p += ordinary;
        out += ordinary;
        break;
      }
      p += 8;
      out += 8;
    }
    n = static_cast<std::size_t>(out - area);
    if (n == limit) {
      // The record is full: the rest of the line is skipped up to the CR
      // or Ctrl-Z that ends it (the bytes between change nothing).
      const char* const cr =
          static_cast<const char*>(std::memchr(p, '\r', e - p));
      const char* const stop = cr != nullptr ? cr : e;
      const char* const ctrlZ =
          static_cast<const char*>(std::memchr(p, kCtrlZ, stop - p));
      p = ctrlZ != nullptr ? ctrlZ : stop;
    }
    if (p == e) break;
    // One byte: a control character, or one of the last bytes given.
    const char c = *p;
    if (c == '\r') {
      length_ = n;
      if (++p == e) {
        afterCr_ = true;  // a LF or FF in the next span belongs to it
        return {bytes.size(), Stop::kMore};
      }
      if (*p == '\n' || *p == '\f') ++p;
      return {static_cast<std::size_t>(p - first), Stop::kLineEnd};
    }
    if (c == kCtrlZ) {
      length_ = n;
      return {static_cast<std::size_t>(p - first), Stop::kDataEnd};
    }
    ++p;
    if (c == '\t' && expandTabs_) {
      std::size_t next = (n / 8 + 1) * 8;
      if (next > limit) next = limit;
      if (n < next) {
        // Blanks past `next` are blanks left past the record.
        if (n + 8 <= areaSize_) {
          std::memcpy(area + n, kBlanks, 8);
        } else {
          std::memset(area + n, ' ', next - n);
        }
        n = next;
      }
    } else if (n < limit) {
      area[n++] = c;
    }
  }
  length_ = n;
  return {bytes.size(), Stop::kMore};
}

}  // namespace zim
