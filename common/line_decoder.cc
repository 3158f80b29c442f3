// SPDX-License-Identifier: MIT

#include "common/line_decoder.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zim {

namespace {

constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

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

inline std::size_t LineDecoder::blankToTabStop(std::size_t n,
                                               std::size_t limit) {
  std::size_t next = (n / 8 + 1) * 8;
  if (next > limit) next = limit;
  // Blanks past `next` are blanks left past the record.
  if (n + 8 <= areaSize_) {
    std::memcpy(area_ + n, kBlanks, 8);
  } else {
    std::memset(area_ + n, ' ', next - n);
  }
  return next;
}

void LineDecoder::dropRecord() {
  // The dropped record's bytes, and what its word stores left past them.
  const std::size_t dirt = std::min(length_ + kStoreSlack, areaSize_);
  if (dirt > dirty_) dirty_ = dirt;
  afterCr_ = false;
}

std::size_t LineDecoder::takeLine(std::string_view line) {
  if (underWay_) dropRecord();
  const char* p = line.data();
  const char* const e = p + line.size();
  const std::size_t limit = limit_;
  if (!expandTabs_) {
    return storeRecord({p, line.size() < limit ? line.size() : limit});
  }
  std::size_t n = 0;
  for (;;) {
    // A run of bytes up to a TAB, the line's end or the record's end. The
    // bytes stored past a run lie below n + kStoreSlack, and are stored
    // again or blanked later, as in take().
    const std::size_t room = limit - n;
    const char* const stop =
        static_cast<std::size_t>(e - p) < room ? e : p + room;
    char* out = area_ + n;
    const char* tab = nullptr;
#if defined(__SSE2__)
    if (n + static_cast<std::size_t>(stop - p) + kStoreSlack <= areaSize_) {
      const __m128i tabs = _mm_set1_epi8('\t');
      while (p < stop) {
        const __m128i bytes16 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes16);
        const auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(bytes16, tabs)));
        const auto left = static_cast<std::size_t>(stop - p);
        if (found != 0) {
          const auto at = static_cast<std::size_t>(std::countr_zero(found));
          if (at < left) {
            p += at;
            out += at;
            tab = p;
            break;
          }
        }
        if (left <= 16) {
          p = stop;
          out += left;
          break;
        }
        p += 16;
        out += 16;
      }
    }
#endif
    for (; p < stop && tab == nullptr; ++p) {
      if (*p == '\t') {
        tab = p;
        break;
      }
      *out++ = *p;
    }
    n = static_cast<std::size_t>(out - area_);
    // The line has ended, or the record is full and the rest is dropped.
    if (tab == nullptr) break;
    p = tab + 1;
    n = blankToTabStop(n, limit);
  }
  length_ = n;
  return finishRecord();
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
    bool stopped = false;  // at a control character
#if defined(__SSE2__)
    // 16 bytes at a time: a byte below 0x20 is one below 0xA0 once its
    // high bit is flipped, compared as signed bytes.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i firstOrdinary = _mm_set1_epi8(static_cast<char>(0xA0));
    while (wordsEnd - p >= 16) {
      const __m128i bytes16 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes16);
      const int controls = _mm_movemask_epi8(
          _mm_cmplt_epi8(_mm_xor_si128(bytes16, flip), firstOrdinary));
      if (controls != 0) {
        const int ordinary = std::countr_zero(static_cast<unsigned>(controls));
        p += ordinary;
        out += ordinary;
        stopped = true;
        break;
      }
      p += 16;
      out += 16;
    }
#endif
    while (!stopped && wordsEnd - p >= 8) {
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
#if defined(__SSE2__)
      const __m128i crs = _mm_set1_epi8('\r');
      const __m128i ctrlZs = _mm_set1_epi8(kCtrlZ);
      int ends = 0;
      while (e - p >= 16) {
        const __m128i bytes16 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes16, crs),
                                              _mm_cmpeq_epi8(bytes16, ctrlZs)));
        if (ends != 0) break;
        p += 16;
      }
      if (ends != 0) {
        p += std::countr_zero(static_cast<unsigned>(ends));
      } else {
        while (p != e && *p != '\r' && *p != kCtrlZ) ++p;
      }
#else
      const char* const cr =
          static_cast<const char*>(std::memchr(p, '\r', e - p));
      const char* const stop = cr != nullptr ? cr : e;
      const char* const ctrlZ =
          static_cast<const char*>(std::memchr(p, kCtrlZ, stop - p));
      p = ctrlZ != nullptr ? ctrlZ : stop;
#endif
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
      // Below the limit: a full record has been skipped to its end above.
      n = blankToTabStop(n, limit);
    } else if (n < limit) {
      area[n++] = c;
    }
  }
  length_ = n;
  return {bytes.size(), Stop::kMore};
}

}  // namespace zim
