// SPDX-License-Identifier: MIT
// BlockReader: a configuration file read in large blocks of whole lines,
// so that the lines of each block can be decoded apart from the others,
// on any thread, and give the records and line numbers that the suite's
// line file gives for the whole file.
//
// The reading rules hold nothing across a line end: a line is the bytes up
// to a CR, with one LF or FF right after the CR, or up to a Ctrl-Z, where
// the data ends. So each block is cut after its last line end (a CR that
// is a block's last byte waits for the next byte, which may belong to it);
// the rest is carried to the next block. A Ctrl-Z ends the data where it
// stands: nothing after it is read. A line with more bytes than the
// record area is full once that many bytes are in, since every byte gives
// at least one character of the record: its first bytes are kept and the
// rest up to its CR is passed over, so that no line, a file without any
// CR among them, is ever held whole.
//
// Each block tells the line number of its first record and how many
// records it holds; forEachRecord decodes them with the very LineDecoder
// of the suite's line file.

#ifndef COMMON_BLOCK_READER_H_
#define COMMON_BLOCK_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/line_decoder.h"

namespace zim {

// Where a BlockReader's bytes come from: the next bytes of the file, at
// most `count`, 0 at its end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* buffer, std::size_t count) = 0;
};

struct Block {
  // Whole lines, every one ended by its CR (and its LF or FF), but for the
  // last line of the data, which the end of the data ends: `size` bytes
  // from data(). The memory is kept from block to block; a read into it
  // after the carried bytes starts on a page.
  struct PageDelete {
    void operator()(char* bytes) const;
  };
  std::unique_ptr<char[], PageDelete> memory;
  std::size_t start = 0;
  std::size_t size = 0;
  std::uint32_t firstLine = 1;  // the line number of its first record
  std::uint32_t lines = 0;      // the records it holds

  const char* data() const { return memory.get() + start; }
  char* data() { return memory.get() + start; }
};

class BlockReader {
 public:
  // Bytes past a block's that the decoder may read.
  static constexpr std::size_t kSlack = 16;

  // How a block is filled: reads of a block's worth until it holds one
  // (kFull), or one read of a block's worth per block (kOneRead), and more
  // only while a long line is passed over up to its CR, so that the reads
  // are those of a reader that reads a block's worth whenever it has used
  // every byte it holds.
  enum class Fill { kFull, kOneRead };
  // Whether each block tells its first line and how many it holds (and
  // lines() the total), or neither, for a caller that needs no line
  // numbers and would not pay for counting them.
  enum class Lines { kCounted, kUncounted };

  // Blocks of about `blockBytes` bytes, for a record area of `areaSize`.
  BlockReader(ByteSource& source, std::size_t blockBytes,
              std::size_t areaSize, Fill fill = Fill::kFull,
              Lines lines = Lines::kCounted);

  // Fills `block` with the next lines, its memory made or kept; false,
  // and the block empty, once every line has been given.
  bool next(Block& block);
  // Every record given so far.
  std::uint32_t lines() const { return lines_; }
  // Whether the data has ended: the block given last was the last one.
  bool ended() const { return ended_ && carried_ == 0; }
  // Makes `block`'s memory, and the reader's own for the bytes it carries,
  // beforehand, if they are not there, so that next() allocates nothing;
  // false when they cannot be had.
  bool prepare(Block& block);

 private:
  // Reads into `block` after its bytes until it holds a block's worth, the
  // data ends, or (while a full line is passed over) its CR comes.
  void fill(Block& block);
  // Takes `n` bytes just read at the end of `block`: up to a Ctrl-Z only,
  // and from the CR of a full line on only.
  void take(Block& block, std::size_t n);
  // Moves the bytes after the block's last whole line to the carry.
  void cut(Block& block);

  ByteSource& source_;
  std::size_t blockBytes_;
  std::size_t keep_;      // bytes of a line that make its record full
  std::size_t head_;      // bytes before a block's first read, for the carry
  std::size_t capacity_;  // of a block's memory
  Fill fillRule_;
  Lines lineRule_;
  std::unique_ptr<char[]> carry_;
  std::size_t carried_ = 0;
  bool passingOver_ = false;  // the carried line is full: up to its CR
  bool ended_ = false;        // at a Ctrl-Z or the end of the file
  std::uint32_t lines_ = 0;
};

// Whether `bytes` hold a LF with no CR just before it; `before` is the
// byte before the first. Without one no record of the bytes holds a LF,
// since a LF right after a CR goes with the line end.
bool holdsLoneLf(const char* bytes, std::size_t size, char before);

// The first CR in [p, end), or end; the 15 bytes after end are read.
inline const char* nextCr(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i crs = _mm_set1_epi8('\r');
  for (; p < end; p += 16) {
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), crs)));
    if (found != 0) {
      const char* const cr = p + std::countr_zero(found);
      return cr < end ? cr : end;
    }
  }
  return end;
#else
  const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
  return cr != nullptr ? static_cast<const char*>(cr) : end;
#endif
}

// Each line of `block` in turn: `take(bytes)` with its bytes up to its CR.
template <typename Take>
void forEachLine(const Block& block, Take&& take) {
  const char* p = block.data();
  const char* const end = p + block.size;
  while (p < end) {
    const char* const stop = nextCr(p, end);
    take(std::string_view(p, static_cast<std::size_t>(stop - p)));
    if (stop == end) break;
    p = stop + 1;
    if (p < end && (*p == '\n' || *p == '\f')) ++p;
  }
}

// Each record of `block` decoded by `decoder` in turn: `take(line)` with
// the decoder's record and area holding it; but a line whose bytes, up to
// its CR, make `passOver` true is not decoded, and only counts.
template <typename PassOver, typename Take>
void forEachRecord(const Block& block, LineDecoder& decoder,
                   PassOver&& passOver, Take&& take) {
  std::uint32_t line = block.firstLine;
  forEachLine(block, [&](std::string_view bytes) {
    if (!passOver(bytes)) {
      decoder.takeLine(bytes);
      take(line);
    }
    ++line;
  });
}

// The same with every record decoded.
template <typename Take>
void forEachRecord(const Block& block, LineDecoder& decoder, Take&& take) {
  forEachRecord(
      block, decoder, [](std::string_view) { return false; }, take);
}

}  // namespace zim

#endif  // COMMON_BLOCK_READER_H_
