// SPDX-License-Identifier: MIT
#include "common/block_reader.h"

#include <algorithm>
#include <new>

namespace zim {

namespace {

constexpr std::size_t kPage = 4096;

bool endsWithLine(char c) { return c == '\n' || c == '\f'; }

std::uint32_t crsIn(const char* bytes, std::size_t size) {
  std::uint64_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each CR found takes one from a byte of `found`, 255 rounds at most
  // before the bytes are added up.
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= size) {
    __m128i found = zero;
    for (int round = 0; round < 255 && i + 16 <= size; ++round, i += 16) {
      const __m128i bytes16 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      found = _mm_sub_epi8(found, _mm_cmpeq_epi8(bytes16, crs));
    }
    const __m128i sums = _mm_sad_epu8(found, zero);
    count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::uint64_t>(
                 _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < size; ++i) count += bytes[i] == '\r' ? 1 : 0;
  return static_cast<std::uint32_t>(count);
}

// The records of whole lines: one for each CR, and one for bytes after the
// last line end, which only the end of the data ends.
std::uint32_t recordsIn(const char* bytes, std::size_t size) {
  const void* last = size > 0 ? ::memrchr(bytes, '\r', size) : nullptr;
  std::size_t open = size;
  if (last != nullptr) {
    std::size_t after =
        static_cast<std::size_t>(static_cast<const char*>(last) - bytes) + 1;
    if (after < size && endsWithLine(bytes[after])) ++after;
    open = size - after;
  }
  return crsIn(bytes, size) + (open > 0 ? 1 : 0);
}

}  // namespace

bool holdsLoneLf(const char* bytes, std::size_t size, char before) {
  if (size == 0) return false;
  if (bytes[0] == '\n' && before != '\r') return true;
  std::size_t i = 1;
#if defined(__SSE2__)
  // 64 bytes at a time: each byte that is a LF, against the byte before
  // it that is no CR, looked at once for the four loads.
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i crs = _mm_set1_epi8('\r');
  auto lone = [&](std::size_t at) {
    const __m128i here =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i previous =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at - 1));
    return _mm_andnot_si128(_mm_cmpeq_epi8(previous, crs),
                            _mm_cmpeq_epi8(here, lfs));
  };
  for (; i + 64 <= size; i += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(lone(i), lone(i + 16)),
                                     _mm_or_si128(lone(i + 32), lone(i + 48)));
    if (_mm_movemask_epi8(any) != 0) return true;
  }
#endif
  for (; i < size; ++i) {
    if (bytes[i] == '\n' && bytes[i - 1] != '\r') return true;
  }
  return false;
}

void Block::PageDelete::operator()(char* bytes) const {
  ::operator delete[](bytes, std::align_val_t{kPage});
}

BlockReader::BlockReader(ByteSource& source, std::size_t blockBytes,
                         std::size_t areaSize, Fill fill, Lines lines)
    : source_(source),
      blockBytes_(std::max<std::size_t>(blockBytes, 1)),
      keep_(std::max<std::size_t>(areaSize, 1)),
      // The carry: a line's kept bytes and its CR.
      head_((keep_ + 1 + kPage - 1) / kPage * kPage),
      capacity_(head_ + blockBytes_ + kSlack),
      fillRule_(fill),
      lineRule_(lines) {}

bool BlockReader::prepare(Block& block) {
  if (!carry_) carry_.reset(new (std::nothrow) char[keep_ + 1]);
  if (!carry_) return false;
  if (!block.memory) {
    block.memory.reset(static_cast<char*>(::operator new[](
        capacity_, std::align_val_t{kPage}, std::nothrow)));
  }
  return block.memory != nullptr;
}

bool BlockReader::next(Block& block) {
  if (!carry_) carry_.reset(new char[keep_ + 1]);
  if (!block.memory) {
    block.memory.reset(static_cast<char*>(
        ::operator new[](capacity_, std::align_val_t{kPage})));
  }
  for (;;) {
    block.start = head_ - carried_;
    std::memcpy(block.data(), carry_.get(), carried_);
    block.size = carried_;
    carried_ = 0;
    fill(block);
    if (!ended_) cut(block);
    // A block that is one line not yet ended goes on with the next.
    if (block.size > 0 || ended_) break;
  }
  if (lineRule_ == Lines::kCounted) {
    block.firstLine = lines_ + 1;
    block.lines = recordsIn(block.data(), block.size);
    lines_ += block.lines;
  }
  return block.size > 0;
}

void BlockReader::fill(Block& block) {
  bool read = false;
  while (!ended_ &&
         (!read || passingOver_ ||
          (fillRule_ == Fill::kFull && block.size < blockBytes_))) {
    read = true;
    // Up to a block's worth after the carry's room.
    const std::size_t room = head_ + blockBytes_ - block.start - block.size;
    const std::size_t n = source_.read(block.data() + block.size, room);
    if (n == 0) {
      ended_ = true;
      break;
    }
    take(block, n);
  }
}

void BlockReader::take(Block& block, std::size_t n) {
  char* const from = block.data() + block.size;
  const void* mark = std::memchr(from, LineDecoder::kCtrlZ, n);
  if (mark != nullptr) {
    n = static_cast<std::size_t>(static_cast<const char*>(mark) - from);
    ended_ = true;
  }
  if (passingOver_) {
    const void* cr = std::memchr(from, '\r', n);
    if (cr == nullptr) return;
    const auto skipped =
        static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    n -= skipped;
    std::memmove(from, cr, n);
    passingOver_ = false;
  }
  block.size += n;
}

void BlockReader::cut(Block& block) {
  const char* const bytes = block.data();
  // After the last CR that has a byte after it, and its LF or FF.
  std::size_t whole = 0;
  if (block.size >= 2) {
    const void* cr = ::memrchr(bytes, '\r', block.size - 1);
    if (cr != nullptr) {
      whole = static_cast<std::size_t>(static_cast<const char*>(cr) - bytes) + 1;
      if (endsWithLine(bytes[whole])) ++whole;
    }
  }
  // The open line, and perhaps its CR as the last byte.
  const std::size_t tail = block.size - whole;
  const bool crLast = tail > 0 && bytes[block.size - 1] == '\r';
  const std::size_t line = crLast ? tail - 1 : tail;
  if (line > keep_) {
    std::memcpy(carry_.get(), bytes + whole, keep_);
    carried_ = keep_;
    if (crLast) {
      carry_[carried_++] = '\r';
    } else {
      passingOver_ = true;
    }
  } else {
    std::memcpy(carry_.get(), bytes + whole, tail);
    carried_ = tail;
  }
  block.size = whole;
}

}  // namespace zim
