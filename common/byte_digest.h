// SPDX-License-Identifier: MIT
// ByteDigest: a digest of a stream of bytes, to tell whether two reads of a
// file met the same bytes. It depends only on the bytes and their order,
// never on how the stream was cut into the pieces given to add(): two
// digests are equal when their streams are, and almost never otherwise.
// It is no defence against a chosen collision, only against a change.
//
// Eight lanes of 8-byte words are mixed side by side, two to a 16-byte
// vector where the machine has them, so that a digest costs a small part
// of the read it checks. A lane takes a word by
//   x = lane ^ word;  lane = low32(x) * K + high32(x)
// which, for a given word, is a different lane for almost every lane: a
// stream that differs in one word almost always ends in other lanes.

#ifndef COMMON_BYTE_DIGEST_H_
#define COMMON_BYTE_DIGEST_H_

#include <cstddef>
#include <cstdint>

namespace zim {

class ByteDigest {
 public:
  void add(const char* bytes, std::size_t size);

  // Equal digests of equal streams: the lanes, the bytes not yet mixed and
  // the length.
  friend bool operator==(const ByteDigest& a, const ByteDigest& b);

 private:
  static constexpr std::size_t kLanes = 8;
  static constexpr std::size_t kBlock = 8 * kLanes;

  // Mixes the whole blocks of `size` bytes at `bytes` into the lanes.
  void mixBlocks(const char* bytes, std::size_t size);

  std::uint64_t lanes_[kLanes] = {
      0x243F6A8885A308D3u, 0x13198A2E03707344u, 0xA4093822299F31D0u,
      0x082EFA98EC4E6C89u, 0x452821E638D01377u, 0xBE5466CF34E90C6Cu,
      0xC0AC29B7C97C50DDu, 0x3F84D5B5B5470917u};
  char pending_[kBlock] = {};
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace zim

#endif  // COMMON_BYTE_DIGEST_H_
