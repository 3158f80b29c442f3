// SPDX-License-Identifier: MIT
// LineBatch: consecutive configuration lines of one group, as one record
// of a sort (the PRO groups of the reorganizers, the data-item groups of
// ZIMREEXE). The sort orders the batches by their group key alone and
// keeps the release order of equal keys, so the lines come back exactly
// as a sort of single lines under the same keys would give them: each
// group's lines in input order, the groups in key order.
// A batch costs the sort one entry for tens of lines, and each line only
// its own characters and two bytes.
//
//   group    G bytes    the group's key, the sort's key
//   then per line:
//   length   2 bytes    the characters of the line as read (low byte first)
//   text     length     the line as read, without the blanks of the area
//
// A batch is built in the sort's record area: start() it with the key,
// add() lines while takes() says they belong, release its length(). A line
// whose group is known only later can be added first: setGroup() then
// names the group of a batch that holds only that line, or, once the
// lines before it are released, startFrom() makes it the first line of a
// new batch. A batch returned by the sort is read back line by line with
// Reader.

#ifndef COMMON_LINE_BATCH_H_
#define COMMON_LINE_BATCH_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zim {

template <std::size_t GroupWidth>
class LineBatch {
 public:
  static constexpr std::size_t kGroupWidth = GroupWidth;
  static constexpr std::size_t kLengthWidth = 2;
  // The shortest batch: the key and one empty line.
  static constexpr std::size_t kMinLength = GroupWidth + kLengthWidth;
  // The length past which a batch takes no further line.
  static constexpr std::size_t kTargetLength = 512;

  // `area` holds `capacity` bytes, at least one line of the longest
  // length after the key.
  LineBatch(char* area, std::size_t capacity)
      : area_(area), capacity_(capacity) {}

  bool empty() const { return length_ == 0; }
  std::size_t length() const { return length_; }
  std::string_view group() const { return {area_, GroupWidth}; }

  // A new batch under `group` (GroupWidth bytes).
  void start(const char* group) {
    std::memcpy(area_, group, GroupWidth);
    length_ = GroupWidth;
  }
  bool fits(std::size_t lineLength) const {
    return length_ + kLengthWidth + lineLength <= capacity_;
  }
  // Whether a line of `lineLength` characters joins this batch: it fits,
  // and the batch is still shorter than kTargetLength. Short batches fill
  // the sort's work file closely, whose blocks hold whole records only.
  bool takes(std::size_t lineLength) const {
    return length_ < kTargetLength && fits(lineLength);
  }
  // Appends `line`, which fits().
  void add(std::string_view line) {
    char* out = area_ + length_;
    out[0] = static_cast<char>(line.size() & 0xFF);
    out[1] = static_cast<char>(line.size() >> 8);
    std::memcpy(out + kLengthWidth, line.data(), line.size());
    length_ += kLengthWidth + line.size();
  }
  // Released: the next line starts a new batch.
  void clear() { length_ = 0; }
  // The batch is under `group` (GroupWidth bytes) from now on.
  void setGroup(const char* group) { std::memcpy(area_, group, GroupWidth); }
  // Drops the lines from offset `at` on, `at` being where one begins.
  void dropFrom(std::size_t at) { length_ = at; }
  // The bytes before offset `at`, where a line begins, have been released:
  // the lines from `at` on become a new batch under `group`.
  void startFrom(std::size_t at, const char* group) {
    std::memmove(area_ + GroupWidth, area_ + at, length_ - at);
    length_ = GroupWidth + (length_ - at);
    setGroup(group);
  }

  // The lines of a batch of `length` bytes at `record`, in order.
  class Reader {
   public:
    Reader(const char* record, std::size_t length)
        : next_(record + GroupWidth), end_(record + length) {}
    // The lines of a batch given without its group key.
    explicit Reader(std::string_view lines)
        : next_(lines.data()), end_(lines.data() + lines.size()) {}
    // The next line into `line`; false when none is left.
    bool next(std::string_view& line) {
      if (end_ - next_ < static_cast<std::ptrdiff_t>(kLengthWidth)) {
        return false;
      }
      const std::size_t size =
          static_cast<unsigned char>(next_[0]) |
          static_cast<std::size_t>(static_cast<unsigned char>(next_[1])) << 8;
      line = {next_ + kLengthWidth, size};
      next_ += kLengthWidth + size;
      return true;
    }

   private:
    const char* next_;
    const char* end_;
  };

 private:
  char* area_;
  std::size_t capacity_;
  std::size_t length_ = 0;
};

}  // namespace zim

#endif  // COMMON_LINE_BATCH_H_
