// SPDX-License-Identifier: MIT
// LineDecoder: the reading rules of a text line file, applied to bytes in
// memory. It owns no file and no memory: it fills a record area that its
// caller holds, from spans of bytes that its caller hands it in any size,
// and gives the same record whatever the cut between the spans.
//
// The rules: bytes up to a CR or a Ctrl-Z form the record; a LF or FF right
// after the CR is consumed with it; a Ctrl-Z is left where it stands, for
// the caller to end the data. With TABs expanded (format "t") a TAB becomes
// blanks up to the next column that is a multiple of 8, never beyond the
// longest record. Bytes beyond the longest record are dropped up to the
// line's end. Every other byte is stored as it stands.
//
// The area is kept blank past the record: only the part that the last
// record dirtied is cleared, so a short line costs only its own length.
// Runs of ordinary bytes are taken 16 at a time (8 on a machine without
// 16-byte vectors).

#ifndef COMMON_LINE_DECODER_H_
#define COMMON_LINE_DECODER_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zim {

class LineDecoder {
 public:
  static constexpr char kCtrlZ = 0x1A;

  // Why take() stopped.
  enum class Stop {
    kMore,     // every byte was used and the record goes on (a CR at the
               // very end of the span waits there for a LF or FF)
    kLineEnd,  // a CR (with its LF or FF) ended the record
    kDataEnd,  // a Ctrl-Z ended the record; it is not used
  };
  struct Step {
    std::size_t used;
    Stop stop;
  };

  // `area` holds `areaSize` bytes; the decoder blanks it. The longest
  // record is the whole area, with TABs expanded, until setRules.
  LineDecoder(char* area, std::size_t areaSize);
  LineDecoder(const LineDecoder&) = delete;
  LineDecoder& operator=(const LineDecoder&) = delete;

  // The rules of the records that follow: at most `maxLength` characters
  // (cut to the area), TABs expanded or stored as they are.
  void setRules(std::size_t maxLength, bool expandTabs);

  // Begins a record (a record under way is dropped).
  void startRecord() {
    if (underWay_) dropRecord();
    underWay_ = true;
    length_ = 0;
  }
  // Takes bytes of the record from `bytes`.
  Step take(std::string_view bytes);
  // A whole record in one step: `text` holds no control character and at
  // most limit() bytes, and is what take() would store for a line whose
  // bytes begin with it. The 15 bytes after the text must be readable.
  // Returns the record's length, as finishRecord does.
  std::size_t takePlain(std::string_view text) {
    if (underWay_) dropRecord();
    return storeRecord(text);
  }
  // A whole record in one step from the bytes of a line that lie whole in
  // memory: `line` holds no CR and no Ctrl-Z, and is the line up to its
  // CR; the record is what take() would store for it (TABs expanded or
  // kept, the bytes past the longest record dropped). The 15 bytes after
  // the line must be readable. Returns the record's length.
  std::size_t takeLine(std::string_view line);
  // The most characters a record keeps.
  std::size_t limit() const { return limit_; }
  // Ends the record, as the end of the bytes does: the area holds it,
  // padded with blanks. Returns its length.
  std::size_t finishRecord() {
    const std::size_t n = length_;
    // Blanks after the record: over what the word stores of take() may
    // have left past it, and over what the last record dirtied.
    if (dirty_ <= n + kStoreSlack && n + kStoreSlack <= areaSize_) {
      // The common case, one store of blanks.
      static constexpr char kBlanks[kStoreSlack + 1] = "                ";
      std::memcpy(area_ + n, kBlanks, kStoreSlack);
    } else {
      std::size_t target =
          dirty_ > n + kStoreSlack ? dirty_ : n + kStoreSlack;
      if (target > areaSize_) target = areaSize_;
      std::memset(area_ + n, ' ', target - n);
    }
    dirty_ = n;
    recordLength_ = n;
    underWay_ = false;
    afterCr_ = false;
    return n;
  }

  // The whole area and the record that finishRecord ended.
  std::string_view area() const { return {area_, areaSize_}; }
  std::string_view record() const { return {area_, recordLength_}; }

 private:
  // Bytes past a record that take() may have stored into.
  static constexpr std::size_t kStoreSlack = 16;

  void dropRecord();
  // The record `text`, stored whole and ended (no record under way);
  // `text` may be read up to 15 bytes past its end.
  std::size_t storeRecord(std::string_view text) {
    copyRun(text.data(), text.size(), 0);
    length_ = text.size();
    return finishRecord();
  }
  // Blanks the area from column `n`, below `limit` (the longest record),
  // up to the next tab stop, a multiple of 8 but never past `limit`; the
  // 8 blanks stored from `n` may pass the stop. Returns the stop.
  std::size_t blankToTabStop(std::size_t n, std::size_t limit);
  // Stores the `run` bytes at `from` at area offset `n`: by whole groups
  // of 16 while the area has room for them, so that up to 15 bytes past
  // the run may be stored too (as take() does, finishRecord blanks them).
  // `from` may be read up to 15 bytes past the run.
  void copyRun(const char* from, std::size_t run, std::size_t n) {
    char* to = area_ + n;
    if (n + run + kStoreSlack <= areaSize_) {
      for (std::size_t i = 0; i < run; i += 16) std::memcpy(to + i, from + i, 16);
    } else {
      std::memcpy(to, from, run);
    }
  }

  char* area_;
  std::size_t areaSize_;
  std::size_t limit_;
  bool expandTabs_ = true;
  bool underWay_ = false;         // startRecord, not yet finishRecord
  bool afterCr_ = false;          // it ended in a CR at a span's end
  std::size_t length_ = 0;        // characters stored in it
  std::size_t recordLength_ = 0;  // of the record finishRecord ended
  std::size_t dirty_ = 0;         // area bytes past this one are blanks
};

}  // namespace zim

#endif  // COMMON_LINE_DECODER_H_
