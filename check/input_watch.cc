// SPDX-License-Identifier: MIT
#include "check/input_watch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zim::check {

namespace {

// Whether `bytes` hold a LF with no CR just before it; `before` is the
// byte before the first.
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

}  // namespace

void InputWatch::watchNextInput() {
  armed_ = true;
  fd_ = -1;
  offset_ = 0;
  last_ = '\0';
  beforeLast_ = '\0';
  endMark_ = -1;
  endMarkStartsLine_ = true;
  loneLf_ = false;
}

int InputWatch::open(const std::string& path, OpenIntent intent) {
  int fd = ForwardingPlatform::open(path, intent);
  if (armed_ && fd >= 0 && intent == OpenIntent::kRead) {
    fd_ = fd;
    armed_ = false;
  }
  return fd;
}

long InputWatch::read(int fd, char* buffer, std::size_t count) {
  long n = ForwardingPlatform::read(fd, buffer, count);
  if (fd != fd_ || n <= 0) return n;
  const auto size = static_cast<std::size_t>(n);
  if (!loneLf_) loneLf_ = holdsLoneLf(buffer, size, last_);
  if (endMark_ < 0) {
    const void* mark = std::memchr(buffer, 0x1A, size);
    if (mark != nullptr) {
      const auto at =
          static_cast<std::size_t>(static_cast<const char*>(mark) - buffer);
      endMark_ = offset_ + static_cast<std::int64_t>(at);
      const char before = at > 0 ? buffer[at - 1] : last_;
      const char twoBefore =
          at > 1 ? buffer[at - 2] : (at == 1 ? last_ : beforeLast_);
      // A LF or FF ends a line only right after a CR.
      endMarkStartsLine_ =
          endMark_ == 0 || before == '\r' ||
          ((before == '\n' || before == '\f') && twoBefore == '\r');
    }
  }
  beforeLast_ = size > 1 ? buffer[size - 2] : last_;
  last_ = buffer[size - 1];
  offset_ += n;
  return n;
}

}  // namespace zim::check
