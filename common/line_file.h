// LineFile: a text file of lines, read forward or written once.
//
// Reading (formats t, n, u): bytes up to a CR or Ctrl-Z form the record; a
// LF or FF right after the CR is consumed with it; a Ctrl-Z, or the end of
// the bytes, ends the data. In format "t" a TAB becomes blanks up to the
// next multiple of 8. Bytes beyond the record area are dropped. The record
// area is filled with blanks after the record; only the part that the last
// record dirtied is cleared, so a short line costs only its own length.
// A line is taken from the read buffer straight into the area, 8 bytes at
// a time, in one pass that stops at its first control character.
//
// Writing: at most the maximum line length, trailing blanks removed
// (formats t, n), blank compression with TABs (format t, lines without
// quotes); the first line is ended by CR, every later one is preceded by
// LF; closeFile adds one Ctrl-Z. Output goes through a buffer, so a full
// disk may show at a later write or at the close. A line is built right in
// the buffer, compressed and searched for quotes in the same pass, and
// costs no system call of its own.

#ifndef COMMON_LINE_FILE_H_
#define COMMON_LINE_FILE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_control.h"

namespace zim {

class LineFile : public FileControl {
 public:
  // `areaSize` is at most 65535: lastLength counts in 16 bits.
  LineFile(Run& run, Binding binding, std::size_t areaSize);
  ~LineFile() override;

  // Input or Output; a failure is fatal.
  FileStatus openFile(OpenMode mode, CallSite site = CallSite::current());
  // "00" with the record in the area, or "10" at the end of the data.
  FileStatus readNext(CallSite site = CallSite::current());
  // Writes `record` (cut to the maximum line length) as one line.
  FileStatus writeRecord(std::string_view record,
                         CallSite site = CallSite::current());
  // Writes `text` padded with blanks to `paddedLength` characters as one
  // line, without the caller building the padded record: the blanks reach
  // the file only in format "u", the one that keeps trailing blanks.
  FileStatus writeRecordPadded(std::string_view text, std::size_t paddedLength,
                               CallSite site = CallSite::current());
  FileStatus closeFile(CallSite site = CallSite::current());

  // The whole record area: the last record read, padded with blanks.
  std::string_view area() const { return {area_.get(), areaSize_}; }
  // The characters that the last read stored.
  std::string_view record() const { return {area_.get(), lastLength_}; }
  std::size_t areaSize() const { return areaSize_; }
  // The area length, or the shorter length of the name's option group.
  std::size_t maxLength() const { return maxLength_; }

  // Opens for Output, but first refuses with status "91" a name that is
  // the very file `input` has open for reading (the same path, or another
  // path to the same file), before anything is truncated.
  FileStatus openOutputDistinctFrom(const LineFile& input,
                                    CallSite site = CallSite::current());

  void closeAtStop(const CallSite& site) override;

 private:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  std::string padded_;  // writeRecordPadded's record in format "u"

  FileStatus open(OpenMode mode, const LineFile* distinctFrom,
                  const CallSite& site);
  bool fillBuffer(const CallSite& site);
  void flushBuffer(const CallSite& site);
  void put(const char* data, std::size_t size, const CallSite& site);
  FileStatus closeInternal(const CallSite& site);

  std::unique_ptr<char[]> area_;
  std::size_t areaSize_;
  std::size_t maxLength_;
  std::size_t dirty_ = 0;  // area bytes past this one are blanks

  LineFormat format_ = LineFormat::kText;
  int fd_ = -1;
  FileInfo info_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // input: next byte; output: unused
  std::size_t end_ = 0;    // input: bytes held; output: bytes pending
  bool atEnd_ = false;     // input: the data has ended (Ctrl-Z or EOF)
  bool linesWritten_ = false;
};

}  // namespace zim

#endif  // COMMON_LINE_FILE_H_
