// SPDX-License-Identifier: MIT

#include "common/byte_digest.h"

#include <cstring>

#include "common/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zim {

namespace {

// Odd and below 2^32: low32(x) * K + high32(x) never leaves 64 bits.
constexpr std::uint64_t kFactor = 0x85EBCA87u;

}  // namespace

// Bytes after the last whole block are ignored, so add() hands over multiples of kBlock and keeps
// the rest itself; a size of 0 leaves the lanes as they are.
void ByteDigest::mixBlocks(const char* bytes, std::size_t size) {
#if defined(__SSE2__)
  // The lanes stay in four registers over the blocks.
  __m128i lanes[kLanes / 2];
  std::memcpy(lanes, lanes_, sizeof lanes);
  const __m128i factor = _mm_set1_epi64x(static_cast<long long>(kFactor));
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) {
    for (std::size_t v = 0; v < kLanes / 2; ++v) {
      const __m128i x = _mm_xor_si128(
          lanes[v],
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * v)));
      // _mm_mul_epu32 multiplies only the low 32 bits of each 64-bit half, so x needs no mask
      // here, unlike in the scalar loop.
      lanes[v] = _mm_add_epi64(_mm_mul_epu32(x, factor), _mm_srli_epi64(x, 32));
    }
  }
  std::memcpy(lanes_, lanes, sizeof lanes);
#else
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      // The fixed byte order gives the same lanes on a big-endian machine.
      const std::uint64_t x = lanes_[k] ^ loadLittleEndian(bytes + 8 * k);
      lanes_[k] = (x & 0xFFFFFFFFu) * kFactor + (x >> 32);
    }
  }
#endif
}

void ByteDigest::add(const char* bytes, std::size_t size) {
  if (size == 0) return;
  length_ += size;
  if (pendingSize_ > 0) {
    // With 40 bytes pending and 100 given, 24 complete the block, 64 are mixed straight from the
    // input and 12 are left pending.
    const std::size_t take =
        size < kBlock - pendingSize_ ? size : kBlock - pendingSize_;
    std::memcpy(pending_ + pendingSize_, bytes, take);
    pendingSize_ += take;
    bytes += take;
    size -= take;
    if (pendingSize_ < kBlock) return;
    mixBlocks(pending_, kBlock);
    pendingSize_ = 0;
  }
  const std::size_t whole = size - size % kBlock;
  mixBlocks(bytes, whole);
  bytes += whole;
  size -= whole;
  if (size > 0) std::memcpy(pending_, bytes, size);
  // Always below kBlock, so the next add() has room for at least one byte.
  pendingSize_ = size;
}

bool operator==(const ByteDigest& a, const ByteDigest& b) {
  // Only the first pendingSize_ bytes are compared: those after them are left from earlier pieces
  // and depend on the cuts.
  return a.length_ == b.length_ && a.pendingSize_ == b.pendingSize_ &&
         std::memcmp(a.lanes_, b.lanes_, sizeof a.lanes_) == 0 &&
         std::memcmp(a.pending_, b.pending_, a.pendingSize_) == 0;
}

}  // namespace zim
