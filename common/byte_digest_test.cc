// SPDX-License-Identifier: MIT

#include "common/byte_digest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace zim {
namespace {

// Checks the digest from both sides: one stream cut into random pieces must give equal digests,
// and a stream changed in a bit, its length or the order of its words must give an unequal one.
// The streams are pseudo-random bytes from generators with fixed seeds, so a failing case comes
// back on the next run. The cutting draws on the same generator as the bytes, so adding a size or
// a piece limit changes the data of the cases after it.
ByteDigest digestInPieces(std::string_view bytes, std::mt19937& random,
                          std::size_t largestPiece) {
  ByteDigest digest;
  while (!bytes.empty()) {
    const std::size_t piece =
        std::min<std::size_t>(bytes.size(), random() % (largestPiece + 1));
    digest.add(bytes.data(), piece);
    bytes.remove_prefix(piece);
  }
  return digest;
}

std::string randomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(ByteDigestTest, DependsOnTheBytesNotOnThePieces) {
  std::mt19937 random(5);
  // Sizes on both sides of a 64-byte block and of its half; 4099 is 64 blocks and 3 bytes left
  // pending.
  for (std::size_t size : {0, 1, 31, 32, 33, 63, 64, 65, 100, 4099}) {
    SCOPED_TRACE(size);
    const std::string bytes = randomBytes(random, size);
    ByteDigest whole;
    whole.add(bytes.data(), bytes.size());
    // A limit of 1 gives single bytes and empty pieces; 5000 is above every size, so a piece may
    // hold the whole stream.
    for (std::size_t largest : {1, 7, 32, 45, 64, 100, 5000}) {
      EXPECT_TRUE(digestInPieces(bytes, random, largest) == whole) << largest;
    }
  }
}

TEST(ByteDigestTest, TellsAChangedStream) {
  std::mt19937 random(6);
  const std::string bytes = randomBytes(random, 1000);
  ByteDigest original;
  original.add(bytes.data(), bytes.size());
  std::string swapped = bytes;
  std::swap_ranges(swapped.begin(), swapped.begin() + 8,
                   swapped.begin() + 8);  // two words of two lanes
  std::string halfBlockApart = bytes;
  std::swap_ranges(halfBlockApart.begin(), halfBlockApart.begin() + 8,
                   halfBlockApart.begin() + 32);  // lanes half a block apart
  std::string lanesApart = bytes;
  // Bytes 0 to 7 and 64 to 71 both go to the first lane, one block apart, so only the order of
  // mixing tells them apart.
  std::swap_ranges(lanesApart.begin(), lanesApart.begin() + 8,
                   lanesApart.begin() + 64);  // two words of one lane
  std::string blocksSwapped = bytes;
  std::swap_ranges(blocksSwapped.begin(), blocksSwapped.begin() + 64,
                   blocksSwapped.begin() + 64);  // two whole blocks
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"one more zero byte", bytes + std::string(1, '\0')},
      {"the last byte gone", bytes.substr(0, 999)},
      {"the first byte gone", bytes.substr(1)},
      {"words swapped between lanes", swapped},
      {"words swapped half a block apart", halfBlockApart},
      {"words swapped in one lane", lanesApart},
      {"two blocks swapped", blocksSwapped},
      {"half a block of zeros added", bytes + std::string(32, '\0')},
      {"a block of zeros added", bytes + std::string(64, '\0')},
  };
  // The 1000 bytes are 15 blocks and 40 pending bytes. A block of zeros more leaves 40 pending
  // again, so the pending size alone would not show it.
  for (const auto& c : cases) {
    ByteDigest changed;
    changed.add(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(changed == original) << c.what;
  }
  // Every single bit, flipped in turn.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Flips in bytes 0 to 959 must show in the lanes, those from 960 on in the pending bytes.
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = bytes;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      ByteDigest changed;
      changed.add(flipped.data(), flipped.size());
      ASSERT_FALSE(changed == original) << at << " " << bit;
    }
  }
}

}  // namespace
}  // namespace zim
