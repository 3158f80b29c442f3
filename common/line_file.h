// SPDX-License-Identifier: MIT
// LineFile: a text file of lines, read forward or written once.
//
// Reading (formats t, n, u) follows the rules of LineDecoder: the file is
// read through a buffer and each buffer of bytes is handed to the decoder,
// which fills the record area; a Ctrl-Z, or the end of the bytes, ends the
// data, and every read after it gives "10" again.
//
// An input that the run reads twice is opened with openToReadTwice: it must
// be a file that can be read again from its start (a regular file or a
// block device), and is refused with status "94" otherwise (a pipe, a
// socket, a terminal or another character device). Its descriptor stays
// past closeFile, and reopenFromStart reads the same file again from its
// start, even when its name has been given to another file meanwhile. The
// second pass must meet the same bytes as the first, up to the end of the
// data, or the read that finds the end of the data fails with status "97".
//
// Writing: at most the maximum line length, trailing blanks removed
// (formats t, n), blank compression with TABs (format t, lines without
// quotes); the first line is ended by CR, every later one is preceded by
// LF; closeFile adds one Ctrl-Z. Output goes through a buffer that holds
// the longest line, so a full disk may show at a later write or at the
// close. A line is built right in the buffer, compressed in the same pass
// (searched for quotes only when compression would shorten it), and costs
// no system call of its own. The record area and the buffer are had at
// the first open; no memory for them is status "96" there.

#ifndef COMMON_LINE_FILE_H_
#define COMMON_LINE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "common/byte_digest.h"
#include "common/file_control.h"
#include "common/line_decoder.h"

namespace zim {

class LineFile : public FileControl {
 public:
  // `areaSize` is at most 65535: lastLength counts in 16 bits.
  LineFile(Run& run, Binding binding, std::size_t areaSize);
  ~LineFile() override;

  // Input or Output; a failure is fatal.
  FileStatus openFile(OpenMode mode, CallSite site = CallSite::current());
  // Input that reopenFromStart reads a second time (see above).
  FileStatus openToReadTwice(CallSite site = CallSite::current());
  // Input again, after closeFile of a file opened by openToReadTwice: the
  // same descriptor, from its start. Its closeFile releases the file.
  FileStatus reopenFromStart(CallSite site = CallSite::current());
  // Opens for Output, but first refuses with status "91" a name that is
  // the very file `input` has open for reading (the same path, or another
  // path to the same file), before anything is truncated.
  FileStatus openOutputDistinctFrom(const LineFile& input,
                                    CallSite site = CallSite::current());

  // Input: the reads that follow, up to the next open or reopenFromStart,
  // store at most the first `length` characters of each line (never more
  // than the maximum line length); the rest of the line is read and
  // skipped, and still counts for the comparison of two passes. For a
  // pass that looks only at the first columns of the lines.
  void limitRecords(std::size_t length);

  // "00" with the record in the area, or "10" at the end of the data.
  FileStatus readNext(CallSite site = CallSite::current());
  // Input opened by openFile, for a caller that applies the reading rules
  // itself (never mixed with readNext): the next bytes of the file as
  // they stand, at most `count`, read at once into `buffer`; 0 at the end
  // of the file. A failure is fatal, with the status a readNext gets.
  std::size_t readBytes(char* buffer, std::size_t count,
                        CallSite site = CallSite::current());
  // For a caller of readBytes: the count its reads ask for, so that they
  // are the reads of readNext.
  std::size_t readSize() const { return bufferSize_; }
  // Writes `record` (cut to the maximum line length) as one line.
  FileStatus writeRecord(std::string_view record,
                         CallSite site = CallSite::current());
  // Writes `text` padded with blanks to `paddedLength` characters as one
  // line, without the caller building the padded record: the blanks reach
  // the file only in format "u", the one that keeps trailing blanks.
  FileStatus writeRecordPadded(std::string_view text, std::size_t paddedLength,
                               CallSite site = CallSite::current());
  FileStatus closeFile(CallSite site = CallSite::current());

  // The whole record area: the last record read, padded with blanks
  // (empty before the first open).
  std::string_view area() const {
    return decoder_ ? decoder_->area() : std::string_view();
  }
  // The characters that the last read stored.
  std::string_view record() const { return area().substr(0, lastLength_); }

  // The rules of the file open (or last open), from its name: the longest
  // line it reads or writes, and whether its TABs are expanded (format
  // "t"). The whole area and format "t" before the first open.
  std::size_t maxLength() const { return maxLength_; }
  bool expandsTabs() const { return format_ == LineFormat::kText; }

  // The run the file belongs to.
  Run& run() { return run_; }

  void closeAtStop(const CallSite& site) override;

 private:
  // How an input's passes are read.
  enum class Passes { kOne, kFirstOfTwo, kSecondOfTwo };

  static constexpr std::size_t kBufferSize = 256 * 1024;
  // The buffer starts on a page: a read into it, or a write from it, is a
  // copy between page-aligned memory and the file's pages, which the
  // kernel makes several times faster than one between memory aligned
  // differently.
  static constexpr std::size_t kBufferAlignment = 4096;
  struct AlignedDelete {
    void operator()(char* bytes) const {
      ::operator delete[](bytes, std::align_val_t{kBufferAlignment});
    }
  };

  FileStatus open(OpenMode mode, Passes passes, const LineFile* distinctFrom,
                  const CallSite& site);
  void refuseOnePassInput(int fd, const FileInfo& info, const CallSite& site);
  void startInput(Passes passes);
  void allocate(const CallSite& site);
  bool fillBuffer(const CallSite& site);
  // Marks where the buffer's bytes below 0x20 lie, and among them its CRs
  // and Ctrl-Zs.
  void mapControls();
  // The next byte of `map` at or after `from`, or end_ when none is.
  std::size_t nextMarked(const std::uint64_t* map, std::size_t from) const;
  // A line that lies whole in the buffer, its CR and the byte after it
  // included, read in one step by the maps: by a copy when no control byte
  // lies among the bytes kept, by the decoder's rules for a line when one
  // does (a TAB, say). False, and nothing read, for any other line (one
  // that goes on past the buffer, or that a Ctrl-Z ends).
  bool readWholeLine();
  FileStatus endOfData(const CallSite& site);
  // Writes the buffer and empties it: 0, or the error that stopped the
  // write, what came before it being in the file.
  int writeBuffer();
  void flushBuffer(const CallSite& site);
  FileStatus writeLine(std::string_view text, std::size_t blanksAfter,
                       const CallSite& site);
  FileStatus closeInternal(const CallSite& site);

  std::size_t areaSize_;
  std::unique_ptr<char[]> area_;
  std::optional<LineDecoder> decoder_;  // reads into area_
  std::size_t maxLength_;
  std::size_t bufferSize_;
  std::unique_ptr<char[], AlignedDelete> buffer_;
  // Input: a bit for each byte of the buffer below 0x20, 64 to a word,
  // and one for each CR or Ctrl-Z.
  std::unique_ptr<std::uint64_t[]> controls_;
  std::unique_ptr<std::uint64_t[]> lineEnds_;

  LineFormat format_ = LineFormat::kText;
  int fd_ = -1;
  FileInfo info_;
  std::size_t begin_ = 0;  // input: next byte; output: unused
  std::size_t end_ = 0;    // input: bytes held; output: bytes pending
  bool atEnd_ = false;     // input: the data has ended (Ctrl-Z or EOF)
  bool linesWritten_ = false;

  // An input read twice: read at explicit offsets, and the bytes of each
  // pass digested up to the end of its data.
  Passes passes_ = Passes::kOne;
  std::int64_t offset_ = 0;  // of the next read
  bool dataEnded_ = false;   // this pass has met the end of the data
  ByteDigest digest_;
  std::optional<ByteDigest> firstPass_;  // once the first pass has ended
};

}  // namespace zim

#endif  // COMMON_LINE_FILE_H_
