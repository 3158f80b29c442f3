#include "common/line_file.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/byte_words.h"

namespace zim {

namespace {

constexpr char kCtrlZ = 0x1A;
// Bytes that compressBlanks may store past the end of a line.
constexpr std::size_t kLineSlack = 8;
constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Words of 8 bytes, the first byte in the lowest bits (loadLittleEndian).
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

constexpr std::uint64_t repeated(char c) {
  return kOnes * static_cast<unsigned char>(c);
}

// Nonzero when some byte of `word` is a control character (below 0x20);
// the lowest bit set is the high bit of the first one (a borrow can mark
// bytes after it, never one before it).
constexpr std::uint64_t controlBytes(std::uint64_t word) {
  return (word - repeated(' ')) & ~word & kHighBits;
}

// Bytes that may be quotes: with the bits 0x05 set, both the apostrophe
// and the quotation mark (and only '#' and '&' besides) become an
// apostrophe. Once masked with kHighBits, the result is nonzero when some
// byte of `word` may be a quote (a byte that became zero); results of
// several words may be joined with | before the test.
constexpr std::uint64_t maybeQuotes(std::uint64_t word) {
  const std::uint64_t t = (word | repeated('\x05')) ^ repeated('\'');
  return (t - kOnes) & ~t;
}

bool hasQuote(const char* text, std::size_t length) {
  return std::memchr(text, '\'', length) != nullptr ||
         std::memchr(text, '"', length) != nullptr;
}

// Writes the `length` bytes of `text` at `out` with blank compression: in
// every group of 8 bytes that has a byte after it and ends in two blanks,
// the blanks after its last non-blank byte become one TAB. Returns the end
// of what it wrote (never more than `length` bytes, though it may store up
// to kLineSlack bytes past them), or nullptr when the text holds an
// apostrophe or a quotation mark, which forbid compression; the bytes at
// `out` are then undefined. The pass that compresses also looks for bytes
// that may be quotes; only a line that has some is searched for them.
char* compressBlanks(const char* text, std::size_t length, char* out) {
  std::uint64_t quotes = 0;
  std::size_t start = 0;
  for (; start + 8 < length; start += 8) {
    const std::uint64_t word = loadLittleEndian(text + start);
    quotes |= maybeQuotes(word);
    // The whole group is copied first: the output is never ahead of the
    // input, so its 8 bytes (and one more) fit, and a TAB then cuts it
    // short. Bytes written past the new end are overwritten later.
    std::memcpy(out, text + start, 8);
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
  }
  // The last 1 to 8 bytes, copied unchanged: as the top bytes of the
  // text's last word, stored as one word. The bytes stored past them fall
  // in the room kept after a line (kLineSlack).
  const std::size_t rest = length - start;
  if (length >= 8) {
    const std::uint64_t last = loadLittleEndian(text + length - 8);
    quotes |= maybeQuotes(last);
    storeLittleEndian(last >> (8 * (8 - rest)), out);
  } else {
    for (std::size_t i = 0; i < rest; ++i) out[i] = text[i];
    quotes = kHighBits;  // too short to test by words
  }
  if ((quotes & kHighBits) != 0 && hasQuote(text, length)) return nullptr;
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
      area_(new char[areaSize]),
      areaSize_(areaSize),
      maxLength_(areaSize) {
  std::memset(area_.get(), ' ', areaSize_);
}

LineFile::~LineFile() {
  if (fd_ >= 0) run_.platform().close(fd_);
}

FileStatus LineFile::openFile(OpenMode mode, CallSite site) {
  return open(mode, nullptr, site);
}

FileStatus LineFile::openOutputDistinctFrom(const LineFile& input,
                                            CallSite site) {
  return open(OpenMode::kOutput, &input, site);
}

FileStatus LineFile::open(OpenMode mode, const LineFile* distinctFrom,
                          const CallSite& site) {
  if (isOpen() || (mode != OpenMode::kInput && mode != OpenMode::kOutput)) {
    fail(FileStatus::wrongMode(), site);
  }
  FileName name = bind(site);
  Platform& platform = run_.platform();
  if (distinctFrom != nullptr && distinctFrom->fd_ >= 0 &&
      distinctFrom->info_.isRegular) {
    FileInfo target;
    if (platform.stat(name.path, &target) == 0 && target.isRegular &&
        target.device == distinctFrom->info_.device &&
        target.inode == distinctFrom->info_.inode) {
      fail(FileStatus::denied(), site);
    }
  }
  if (!buffer_) {
    buffer_.reset(new (std::nothrow) char[kBufferSize + kLineSlack]);
    if (!buffer_) fail(FileStatus::noMemory(), site);
  }
  FileInfo info;
  int fd = openChecked(name.path,
                       mode == OpenMode::kInput ? OpenIntent::kRead
                                                : OpenIntent::kWriteTruncate,
                       &info, site);
  fd_ = fd;
  info_ = info;
  format_ = name.format;
  maxLength_ = name.maxLength != 0 && name.maxLength < areaSize_
                   ? name.maxLength
                   : areaSize_;
  begin_ = end_ = 0;
  atEnd_ = false;
  linesWritten_ = false;
  lastLength_ = 0;
  markOpen(mode, site);
  return finish(FileStatus::ok(), site);
}

bool LineFile::fillBuffer(const CallSite& site) {
  if (atEnd_) return false;
  long n = run_.platform().read(fd_, buffer_.get(), kBufferSize);
  if (n < 0) fail(statusForError(static_cast<int>(-n), kind_), site);
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
  if (n == 0) atEnd_ = true;
  return n > 0;
}

FileStatus LineFile::readNext(CallSite site) {
  if (mode_ != OpenMode::kInput) fail(FileStatus::wrongMode(), site);
  if (begin_ == end_ && !fillBuffer(site)) {
    return finish(FileStatus::endOfData(), site);
  }
  if (buffer_[begin_] == kCtrlZ) {
    atEnd_ = true;
    begin_ = end_;
    return finish(FileStatus::endOfData(), site);
  }
  const bool expandTabs = format_ == LineFormat::kText;
  char* const area = area_.get();
  const std::size_t limit = maxLength_;
  std::size_t n = 0;  // characters stored
  const char* p = buffer_.get() + begin_;
  const char* e = buffer_.get() + end_;
  for (;;) {
    if (p == e) {
      begin_ = end_;
      const bool filled = fillBuffer(site);
      p = buffer_.get() + begin_;
      e = buffer_.get() + end_;
      if (!filled) break;  // the end of the bytes ends the line
    }
    // A run of bytes that are not control characters, a word at a time,
    // over the bytes held that the area still has room for. A whole word
    // is stored; the bytes after a control character in it are stored
    // again or blanked later, as n never moves past a byte without
    // storing it.
    const std::size_t room = limit - n;
    const char* const wordsEnd =
        static_cast<std::size_t>(e - p) < room ? e : p + room;
    char* out = area + n;
    while (wordsEnd - p >= 8) {
      const std::uint64_t word = loadLittleEndian(p);
      storeLittleEndian(word, out);
      const std::uint64_t controls = controlBytes(word);
      if (controls != 0) {
        const std::size_t ordinary =
            static_cast<std::size_t>(std::countr_zero(controls)) / 8;
        p += ordinary;
        out += ordinary;
        break;
      }
      p += 8;
      out += 8;
    }
    n = static_cast<std::size_t>(out - area);
    if (n == limit) {
      // The area is full: the rest of the line is skipped, a word at a
      // time up to its first control character.
      while (e - p >= 8) {
        const std::uint64_t controls = controlBytes(loadLittleEndian(p));
        if (controls != 0) {
          p += static_cast<std::size_t>(std::countr_zero(controls)) / 8;
          break;
        }
        p += 8;
      }
    }
    if (p == e) continue;
    // One byte: a control character, or one of the last bytes held.
    const char c = *p;
    if (c == '\r') {  // a LF or FF right after it belongs to it
      if (++p == e) {
        begin_ = end_;
        fillBuffer(site);
        p = buffer_.get() + begin_;
        e = buffer_.get() + end_;
      }
      if (p != e && (*p == '\n' || *p == '\f')) ++p;
      break;
    }
    if (c == kCtrlZ) break;  // it stays for the next read
    ++p;
    if (c == '\t' && expandTabs) {
      std::size_t next = (n / 8 + 1) * 8;
      if (next > limit) next = limit;
      if (n < next) {
        // Blanks past `next` are blanks left past the record.
        if (n + 8 <= areaSize_) {
          std::memcpy(area + n, kBlanks, 8);
        } else {
          std::memset(area + n, ' ', next - n);
        }
        n = next;
      }
    } else if (n < limit) {
      area[n++] = c;
    }
  }
  begin_ = static_cast<std::size_t>(p - buffer_.get());
  // Blanks after the record: over what the word stores may have left
  // past it, and over what the last record dirtied.
  std::size_t target = dirty_ > n + 8 ? dirty_ : n + 8;
  if (target > areaSize_) target = areaSize_;
  if (target - n >= 8) {
    for (std::size_t at = n; at + 8 <= target; at += 8) {
      std::memcpy(area + at, kBlanks, 8);
    }
    std::memcpy(area + target - 8, kBlanks, 8);
  } else {
    std::memset(area + n, ' ', target - n);
  }
  dirty_ = n;
  lastLength_ = static_cast<std::uint16_t>(n);
  status_ = FileStatus::ok();
  return status_;
}

void LineFile::flushBuffer(const CallSite& site) {
  const char* data = buffer_.get();
  std::size_t size = end_;
  end_ = 0;
  while (size > 0) {
    long n = run_.platform().write(fd_, data, size);
    if (n <= 0) {
      int error = n < 0 ? static_cast<int>(-n) : ENOSPC;
      // Nothing more can reach this file: it leaves the run closed, so
      // that the end of the run does not try to write to it again.
      run_.platform().close(fd_);
      fd_ = -1;
      markClosed();
      fail(statusForError(error, kind_), site);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void LineFile::put(const char* data, std::size_t size, const CallSite& site) {
  while (size > 0) {
    std::size_t room = kBufferSize - end_;
    std::size_t take = size < room ? size : room;
    std::memcpy(buffer_.get() + end_, data, take);
    end_ += take;
    data += take;
    size -= take;
    if (end_ == kBufferSize) flushBuffer(site);
  }
}

FileStatus LineFile::writeRecord(std::string_view record, CallSite site) {
  if (mode_ != OpenMode::kOutput) fail(FileStatus::wrongMode(), site);
  std::size_t length = record.size() < maxLength_ ? record.size() : maxLength_;
  const char* text = record.data();
  if (format_ != LineFormat::kKeepBlanks) {
    length = withoutTrailingBlanks(text, length);
  }
  const bool compress = format_ == LineFormat::kText;
  // LF, the line (never longer for its compression) and CR.
  const std::size_t most = length + 2;
  if (most <= kBufferSize) {
    // The common case: the line is built right in the buffer.
    if (kBufferSize - end_ < most) flushBuffer(site);
    char* out = buffer_.get() + end_;
    *out = '\n';
    out += linesWritten_ ? 1 : 0;
    char* packedEnd = compress ? compressBlanks(text, length, out) : nullptr;
    if (packedEnd != nullptr) {
      out = packedEnd;
    } else {
      std::memcpy(out, text, length);
      out += length;
    }
    *out++ = '\r';
    end_ = static_cast<std::size_t>(out - buffer_.get());
  } else {
    // A line longer than the buffer itself goes through it in pieces.
    if (linesWritten_) put("\n", 1, site);
    std::unique_ptr<char[]> packed;
    char* packedEnd = nullptr;
    if (compress) {
      packed.reset(new (std::nothrow) char[length + kLineSlack]);
      if (!packed) fail(FileStatus::noMemory(), site);
      packedEnd = compressBlanks(text, length, packed.get());
    }
    if (packedEnd != nullptr) {
      put(packed.get(), static_cast<std::size_t>(packedEnd - packed.get()),
          site);
    } else {
      put(text, length, site);
    }
    put("\r", 1, site);
  }
  linesWritten_ = true;
  status_ = FileStatus::ok();
  return status_;
}

FileStatus LineFile::writeRecordPadded(std::string_view text,
                                       std::size_t paddedLength,
                                       CallSite site) {
  if (format_ != LineFormat::kKeepBlanks || text.size() >= paddedLength) {
    return writeRecord(text, site);
  }
  padded_.assign(text);
  padded_.resize(paddedLength, ' ');
  return writeRecord(padded_, site);
}

FileStatus LineFile::closeInternal(const CallSite& site) {
  if (mode_ == OpenMode::kOutput) {
    char z = kCtrlZ;
    put(&z, 1, site);
    flushBuffer(site);
  }
  int fd = fd_;
  fd_ = -1;
  markClosed();
  int rc = run_.platform().close(fd);
  if (rc < 0) fail(statusForError(-rc, kind_), site);
  return finish(FileStatus::ok(), site);
}

FileStatus LineFile::closeFile(CallSite site) {
  if (!isOpen()) fail(FileStatus::wrongMode(), site);
  return closeInternal(site);
}

void LineFile::closeAtStop(const CallSite& site) {
  if (isOpen()) closeInternal(site);
}

}  // namespace zim
