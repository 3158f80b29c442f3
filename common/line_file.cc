// SPDX-License-Identifier: MIT

#include "common/line_file.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "common/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zim {

namespace {

// Bytes that compressBlanks may store past the end of a line.
constexpr std::size_t kLineSlack = 8;
// Bytes past the buffer's end that mapping its controls reads.
constexpr std::size_t kMapSlack = 64;
static_assert(kMapSlack >= kLineSlack);

// Words of 8 bytes, the first byte in the lowest bits (loadLittleEndian).
constexpr std::uint64_t kOnes = 0x0101010101010101u;

constexpr std::uint64_t repeated(char c) {
  return kOnes * static_cast<unsigned char>(c);
}

bool hasQuote(const char* text, std::size_t length) {
#if defined(__SSE2__)
  // Both marks in one pass, 16 bytes at a time; the last 16 bytes of a
  // text of 16 or more, read as one group, may overlap the group before.
  if (length >= 16) {
    const __m128i apostrophes = _mm_set1_epi8('\'');
    const __m128i quotes = _mm_set1_epi8('"');
    const auto marked = [&](std::size_t at) {
      const __m128i bytes16 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes16, apostrophes),
                                         _mm_cmpeq_epi8(bytes16, quotes));
      return _mm_movemask_epi8(marks) != 0;
    };
    for (std::size_t at = 0; at + 16 < length; at += 16) {
      if (marked(at)) return true;
    }
    return marked(length - 16);
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\'' || text[i] == '"') return true;
  }
  return false;
#else
  return std::memchr(text, '\'', length) != nullptr ||
         std::memchr(text, '"', length) != nullptr;
#endif
}

// Writes the `length` bytes of `text` at `out` with blank compression: in
// every group of 8 bytes that has a byte after it and ends in two blanks,
// the blanks after its last non-blank byte become one TAB. Returns the end
// of what it wrote (never more than `length` bytes, though it may store up
// to kLineSlack bytes past them), or nullptr when the text holds an
// apostrophe or a quotation mark, which forbid compression; the bytes at
// `out` are then undefined. Only a line that some group shortens is
// searched for quotes: any other comes out as it stands either way.
char* compressBlanks(const char* text, std::size_t length, char* out) {
  bool shortened = false;
  std::size_t start = 0;
  for (; start + 8 < length; start += 8) {
    const std::uint64_t word = loadLittleEndian(text + start);
    // The whole group is copied first: the output is never ahead of the
    // input, so its 8 bytes (and one more) fit, and a TAB then cuts it
    // short. Bytes written past the new end are overwritten later.
    storeLittleEndian(word, out);
    // A byte of `marks` is zero where the group has a blank: the group
    // compresses when its two last bytes are zero, and keeps the bytes up
    // to its last nonzero one.
    const std::uint64_t marks = word ^ repeated(' ');
    if ((marks >> 48) != 0) {
      out += 8;
      continue;
    }
    const std::size_t keep =
        static_cast<std::size_t>(71 - std::countl_zero(marks)) / 8;
    out[keep] = '\t';
    out += keep + 1;
    shortened = true;
  }
  if (shortened && hasQuote(text, length)) return nullptr;
  // The last 1 to 8 bytes, copied unchanged: as the top bytes of the
  // text's last word, stored as one word. The bytes stored past them fall
  // in the room kept after a line (kLineSlack).
  const std::size_t rest = length - start;
  if (length >= 8) {
    const std::uint64_t last = loadLittleEndian(text + length - 8);
    storeLittleEndian(last >> (8 * (8 - rest)), out);
  } else {
    for (std::size_t i = 0; i < rest; ++i) out[i] = text[i];
  }
  return out + rest;
}

// The length of `text` less its trailing blanks.
std::size_t withoutTrailingBlanks(const char* text, std::size_t length) {
  while (length >= 8 &&
         loadLittleEndian(text + length - 8) == repeated(' ')) {
    length -= 8;
  }
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

}  // namespace

LineFile::LineFile(Run& run, Binding binding, std::size_t areaSize)
    : FileControl(run, FileKind::kLineFile, binding),
      areaSize_(areaSize),
      maxLength_(areaSize),
      // The longest line, with its LF and CR, always fits.
      bufferSize_(areaSize + 2 > kBufferSize ? areaSize + 2 : kBufferSize) {}

LineFile::~LineFile() {
  if (fd_ >= 0) run_.platform().close(fd_);
}

FileStatus LineFile::openFile(OpenMode mode, CallSite site) {
  return open(mode, Passes::kOne, nullptr, site);
}

FileStatus LineFile::openToReadTwice(CallSite site) {
  return open(OpenMode::kInput, Passes::kFirstOfTwo, nullptr, site);
}

FileStatus LineFile::openOutputDistinctFrom(const LineFile& input,
                                            CallSite site) {
  return open(OpenMode::kOutput, Passes::kOne, &input, site);
}

FileStatus LineFile::reopenFromStart(CallSite site) {
  if (isOpen() || passes_ != Passes::kFirstOfTwo || fd_ < 0) {
    fail(FileStatus::wrongMode(), site);
  }
  startInput(Passes::kSecondOfTwo);
  decoder_->setRules(maxLength_, format_ == LineFormat::kText);
  markOpen(OpenMode::kInput, site);
  return finish(FileStatus::ok(), site);
}

void LineFile::allocate(const CallSite& site) {
  if (buffer_) return;
  area_.reset(new (std::nothrow) char[areaSize_]);
  // The control map reads whole words of 64 bytes.
  buffer_.reset(static_cast<char*>(
      ::operator new[](bufferSize_ + kMapSlack,
                       std::align_val_t{kBufferAlignment}, std::nothrow)));
  controls_.reset(new (std::nothrow) std::uint64_t[bufferSize_ / 64 + 1]);
  lineEnds_.reset(new (std::nothrow) std::uint64_t[bufferSize_ / 64 + 1]);
  if (!area_ || !buffer_ || !controls_ || !lineEnds_) {
    fail(FileStatus::noMemory(), site);
  }
  decoder_.emplace(area_.get(), areaSize_);
}

FileStatus LineFile::open(OpenMode mode, Passes passes,
                          const LineFile* distinctFrom, const CallSite& site) {
  if (isOpen() || (mode != OpenMode::kInput && mode != OpenMode::kOutput)) {
    fail(FileStatus::wrongMode(), site);
  }
  FileName name = bind(site);
  Platform& platform = run_.platform();
  if (fd_ >= 0) {  // kept by a first pass that was not read again
    platform.close(fd_);
    fd_ = -1;
  }
  if (distinctFrom != nullptr && distinctFrom->fd_ >= 0 &&
      distinctFrom->info_.isRegular) {
    FileInfo target;
    if (platform.stat(name.path, &target) == 0 && target.isRegular &&
        target.device == distinctFrom->info_.device &&
        target.inode == distinctFrom->info_.inode) {
      fail(FileStatus::denied(), site);
    }
  }
  allocate(site);
  FileInfo info;
  int fd = openChecked(name.path,
                       mode == OpenMode::kInput ? OpenIntent::kRead
                                                : OpenIntent::kWriteTruncate,
                       &info, site);
  if (passes == Passes::kFirstOfTwo) refuseOnePassInput(fd, info, site);
  fd_ = fd;
  info_ = info;
  format_ = name.format;
  maxLength_ = name.maxLength != 0 && name.maxLength < areaSize_
                   ? name.maxLength
                   : areaSize_;
  decoder_->setRules(maxLength_, format_ == LineFormat::kText);
  linesWritten_ = false;
  firstPass_.reset();
  startInput(passes);
  markOpen(mode, site);
  return finish(FileStatus::ok(), site);
}

void LineFile::refuseOnePassInput(int fd, const FileInfo& info,
                                  const CallSite& site) {
  if (info.isRegular) return;
  // Only a file that can be read at a given offset can be read again from
  // its start; a pipe or a socket cannot (ESPIPE), a block device can. A
  // character device may give other bytes the second time, or wait for a
  // user, and is refused too.
  Platform& platform = run_.platform();
  const long rc =
      info.isCharDevice ? -ESPIPE : platform.pread(fd, buffer_.get(), 0, 0);
  if (rc >= 0) return;
  platform.close(fd);
  fail(rc == -ESPIPE ? FileStatus::badName()
                     : statusForError(static_cast<int>(-rc), kind_),
       site);
}

void LineFile::limitRecords(std::size_t length) {
  decoder_->setRules(length < maxLength_ ? length : maxLength_,
                     format_ == LineFormat::kText);
}

void LineFile::startInput(Passes passes) {
  passes_ = passes;
  offset_ = 0;
  begin_ = end_ = 0;
  atEnd_ = false;
  dataEnded_ = false;
  digest_ = ByteDigest();
  lastLength_ = 0;
}

bool LineFile::fillBuffer(const CallSite& site) {
  if (atEnd_) return false;
  long n;
  if (passes_ == Passes::kOne) {
    n = run_.platform().read(fd_, buffer_.get(), bufferSize_);
  } else {
    digest_.add(buffer_.get(), end_);  // every byte held has been used
    n = run_.platform().pread(fd_, buffer_.get(), bufferSize_, offset_);
    if (n > 0) offset_ += n;
  }
  if (n < 0) fail(statusForError(static_cast<int>(-n), kind_), site);
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
  if (n == 0) atEnd_ = true;
  mapControls();
  return n > 0;
}

void LineFile::mapControls() {
  const char* bytes = buffer_.get();
  const std::size_t words = (end_ + 63) / 64;
  for (std::size_t w = 0; w < words; ++w) {
    const char* at = bytes + 64 * w;
    std::uint64_t controls = 0;
    std::uint64_t ends = 0;
#if defined(__SSE2__)
    // A byte below 0x20 is one below 0xA0 once its high bit is flipped,
    // compared as signed bytes.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i firstOrdinary = _mm_set1_epi8(static_cast<char>(0xA0));
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i ctrlZs = _mm_set1_epi8(LineDecoder::kCtrlZ);
    for (int v = 0; v < 4; ++v) {
      const __m128i bytes16 =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * v));
      const auto control = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmplt_epi8(_mm_xor_si128(bytes16, flip), firstOrdinary)));
      const auto end = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
          _mm_cmpeq_epi8(bytes16, crs), _mm_cmpeq_epi8(bytes16, ctrlZs))));
      controls |= std::uint64_t{control} << (16 * v);
      ends |= std::uint64_t{end} << (16 * v);
    }
#else
    for (int i = 0; i < 64; ++i) {
      const auto c = static_cast<unsigned char>(at[i]);
      if (c < 0x20) controls |= std::uint64_t{1} << i;
      if (c == '\r' || c == LineDecoder::kCtrlZ) ends |= std::uint64_t{1} << i;
    }
#endif
    controls_[w] = controls;
    lineEnds_[w] = ends;
  }
  // The bytes past the end are no part of the buffer's.
  if (end_ % 64 != 0) {
    const std::uint64_t held = (std::uint64_t{1} << (end_ % 64)) - 1;
    controls_[words - 1] &= held;
    lineEnds_[words - 1] &= held;
  }
}

inline std::size_t LineFile::nextMarked(const std::uint64_t* map,
                                        std::size_t from) const {
  std::size_t w = from / 64;
  const std::size_t words = (end_ + 63) / 64;
  if (w >= words) return end_;
  std::uint64_t bits = map[w] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++w == words) return end_;
    bits = map[w];
  }
  return 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
}

bool LineFile::readWholeLine() {
  const char* const bytes = buffer_.get();
  const std::size_t end = nextMarked(lineEnds_.get(), begin_);
  // A CR, and the byte after it, in the buffer.
  if (end + 1 >= end_ || bytes[end] != '\r') return false;
  // No control byte among the bytes kept: the record is those bytes. A
  // line with a TAB, say, is taken by the decoder's rules for a line.
  const std::size_t length = end - begin_;
  const std::size_t kept = length < decoder_->limit() ? length : decoder_->limit();
  lastLength_ = static_cast<std::uint16_t>(
      nextMarked(controls_.get(), begin_) < begin_ + kept
          ? decoder_->takeLine({bytes + begin_, length})
          : decoder_->takePlain({bytes + begin_, kept}));
  begin_ = end + 1;
  if (bytes[begin_] == '\n' || bytes[begin_] == '\f') ++begin_;
  return true;
}

FileStatus LineFile::readNext(CallSite site) {
  if (mode_ != OpenMode::kInput) fail(FileStatus::wrongMode(), site);
  if (begin_ == end_ && !fillBuffer(site)) return endOfData(site);
  if (buffer_[begin_] == LineDecoder::kCtrlZ) {
    if (passes_ != Passes::kOne) digest_.add(buffer_.get(), begin_);
    atEnd_ = true;
    begin_ = end_ = 0;
    return endOfData(site);
  }
  if (readWholeLine()) {
    status_ = FileStatus::ok();
    return status_;
  }
  LineDecoder& decoder = *decoder_;
  decoder.startRecord();
  for (;;) {
    const LineDecoder::Step step =
        decoder.take({buffer_.get() + begin_, end_ - begin_});
    begin_ += step.used;
    if (step.stop != LineDecoder::Stop::kMore) break;
    // The end of the bytes ends the line.
    if (!fillBuffer(site)) break;
  }
  lastLength_ = static_cast<std::uint16_t>(decoder.finishRecord());
  status_ = FileStatus::ok();
  return status_;
}

std::size_t LineFile::readBytes(char* buffer, std::size_t count,
                               CallSite site) {
  if (mode_ != OpenMode::kInput || passes_ != Passes::kOne) {
    fail(FileStatus::wrongMode(), site);
  }
  const long n = run_.platform().read(fd_, buffer, count);
  if (n < 0) fail(statusForError(static_cast<int>(-n), kind_), site);
  return static_cast<std::size_t>(n);
}

FileStatus LineFile::endOfData(const CallSite& site) {
  if (passes_ != Passes::kOne && !dataEnded_) {
    dataEnded_ = true;
    if (passes_ == Passes::kFirstOfTwo) {
      firstPass_ = digest_;
    } else if (firstPass_ && !(digest_ == *firstPass_)) {
      // The file has changed since the first pass: what the run has made
      // of the first pass does not hold for these records.
      fail(FileStatus::ioError(), site);
    }
  }
  return finish(FileStatus::endOfData(), site);
}

int LineFile::writeBuffer() {
  const char* data = buffer_.get();
  std::size_t size = end_;
  end_ = 0;
  while (size > 0) {
    long n = run_.platform().write(fd_, data, size);
    if (n <= 0) return n < 0 ? static_cast<int>(-n) : ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

void LineFile::flushBuffer(const CallSite& site) {
  int error = writeBuffer();
  if (error == 0) return;
  // Nothing more can reach this file: it leaves the run closed, so that
  // the end of the run does not try to write to it again.
  run_.platform().close(fd_);
  fd_ = -1;
  markClosed();
  fail(statusForError(error, kind_), site);
}

FileStatus LineFile::writeRecord(std::string_view record, CallSite site) {
  return writeLine(record, 0, site);
}

FileStatus LineFile::writeRecordPadded(std::string_view text,
                                       std::size_t paddedLength,
                                       CallSite site) {
  const std::size_t blanks =
      format_ == LineFormat::kKeepBlanks && text.size() < paddedLength
          ? paddedLength - text.size()
          : 0;
  return writeLine(text, blanks, site);
}

FileStatus LineFile::writeLine(std::string_view text, std::size_t blanksAfter,
                               const CallSite& site) {
  if (mode_ != OpenMode::kOutput) fail(FileStatus::wrongMode(), site);
  std::size_t length = text.size() < maxLength_ ? text.size() : maxLength_;
  if (blanksAfter > maxLength_ - length) blanksAfter = maxLength_ - length;
  if (format_ != LineFormat::kKeepBlanks) {
    length = withoutTrailingBlanks(text.data(), length);
  }
  // LF, the line (never longer for its compression) and CR: at most the
  // longest line and 2, which the buffer holds.
  if (bufferSize_ - end_ < length + blanksAfter + 2) flushBuffer(site);
  char* out = buffer_.get() + end_;
  *out = '\n';
  out += linesWritten_ ? 1 : 0;
  char* packedEnd = format_ == LineFormat::kText
                        ? compressBlanks(text.data(), length, out)
                        : nullptr;
  if (packedEnd != nullptr) {
    out = packedEnd;
  } else {
    std::memcpy(out, text.data(), length);
    out += length;
    std::memset(out, ' ', blanksAfter);
    out += blanksAfter;
  }
  *out++ = '\r';
  end_ = static_cast<std::size_t>(out - buffer_.get());
  linesWritten_ = true;
  status_ = FileStatus::ok();
  return status_;
}

FileStatus LineFile::closeInternal(const CallSite& site) {
  if (mode_ == OpenMode::kOutput) {
    if (end_ == bufferSize_) flushBuffer(site);
    buffer_[end_++] = LineDecoder::kCtrlZ;
    flushBuffer(site);
  }
  markClosed();
  if (passes_ == Passes::kFirstOfTwo) {
    // The descriptor stays for the second pass.
    return finish(FileStatus::ok(), site);
  }
  passes_ = Passes::kOne;
  int fd = fd_;
  fd_ = -1;
  int rc = run_.platform().close(fd);
  if (rc < 0) fail(statusForError(-rc, kind_), site);
  return finish(FileStatus::ok(), site);
}

FileStatus LineFile::closeFile(CallSite site) {
  if (!isOpen()) fail(FileStatus::wrongMode(), site);
  return closeInternal(site);
}

void LineFile::closeAtStop(const CallSite& site) {
  if (!isOpen()) return;
  if (run_.returnCode() != 99) {
    closeInternal(site);
    return;
  }
  // The run is ending with its fatal report already written: an output
  // keeps what has room, its Ctrl-Z included, and a full disk now is not
  // reported a second time.
  const bool output = mode_ == OpenMode::kOutput;
  markClosed();
  if (output && (end_ < bufferSize_ || writeBuffer() == 0)) {
    buffer_[end_++] = LineDecoder::kCtrlZ;
    writeBuffer();
  }
  if (passes_ == Passes::kFirstOfTwo) return;
  run_.platform().close(fd_);
  fd_ = -1;
}

}  // namespace zim
