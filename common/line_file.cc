#include "common/line_file.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace zim {

namespace {

constexpr char kCtrlZ = 0x1A;

// The first `c` in [from, to), or `to`.
const char* find(const char* from, const char* to, char c) {
  if (from == to) return to;
  const void* hit = std::memchr(from, c, static_cast<std::size_t>(to - from));
  return hit != nullptr ? static_cast<const char*>(hit) : to;
}

// Writes `text` at `out` with blank compression: in every group of 8 bytes
// that has a byte after it and ends in two blanks, the blanks after its
// last non-blank byte become one TAB. Returns the end of what it wrote,
// never more than text.size() bytes.
char* compressBlanks(std::string_view text, char* out) {
  const char* data = text.data();
  const std::size_t length = text.size();
  std::size_t start = 0;
  for (; start + 8 < length; start += 8) {
    const char* group = data + start;
    // The whole group is copied first: the output is never ahead of the
    // input, so its 8 bytes (and one more) fit, and a TAB then cuts it
    // short. Bytes written past the new end are overwritten later.
    std::memcpy(out, group, 8);
    std::size_t keep = 8;
    bool compressed = false;
    if constexpr (std::endian::native == std::endian::little) {
      // One word per group: a byte of `marks` is zero where the group has
      // a blank, so the group compresses when its two top bytes are zero,
      // and keeps the bytes up to its highest nonzero one.
      std::uint64_t word;
      std::memcpy(&word, group, 8);
      const std::uint64_t marks = word ^ 0x2020202020202020u;
      compressed = (marks >> 48) == 0;
      if (compressed) {
        keep = marks == 0 ? 0
                          : static_cast<std::size_t>(
                                (63 - std::countl_zero(marks)) / 8 + 1);
      }
    } else {
      compressed = group[6] == ' ' && group[7] == ' ';
      if (compressed) {
        keep = 6;
        while (keep > 0 && group[keep - 1] == ' ') --keep;
      }
    }
    out[keep] = '\t';
    out += keep + (compressed ? 1 : 0);
  }
  std::memcpy(out, data + start, length - start);
  return out + (length - start);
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
    buffer_.reset(new (std::nothrow) char[kBufferSize]);
    if (!buffer_) fail(FileStatus::noMemory(), site);
  }
  int fd = platform.open(name.path, mode == OpenMode::kInput
                                        ? OpenIntent::kRead
                                        : OpenIntent::kWriteTruncate);
  if (fd < 0) fail(statusForError(-fd, kind_), site);
  FileInfo info;
  int rc = platform.fstat(fd, &info);
  if (rc == 0 && info.isDirectory) rc = -EISDIR;
  if (rc < 0) {
    platform.close(fd);
    fail(statusForError(-rc, kind_), site);
  }
  fd_ = fd;
  info_ = info;
  format_ = name.format;
  maxLength_ = name.maxLength != 0 && name.maxLength < areaSize_
                   ? name.maxLength
                   : areaSize_;
  begin_ = end_ = 0;
  nextTab_ = nextCtrlZ_ = kUnknown;
  atEnd_ = false;
  linesWritten_ = false;
  lastLength_ = 0;
  markOpen(mode);
  return finish(FileStatus::ok(), site);
}

bool LineFile::fillBuffer(const CallSite& site) {
  if (atEnd_) return false;
  long n = run_.platform().read(fd_, buffer_.get(), kBufferSize);
  if (n < 0) fail(statusForError(static_cast<int>(-n), kind_), site);
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
  nextTab_ = nextCtrlZ_ = kUnknown;
  if (n == 0) atEnd_ = true;
  return n > 0;
}

std::size_t LineFile::nextInBuffer(char c, std::size_t* cache,
                                   std::size_t from) const {
  // The cache holds the first `c` at or after an earlier `from` of this
  // buffer's bytes; while it lies ahead it is still the first one.
  if (*cache == kUnknown || *cache < from) {
    *cache = static_cast<std::size_t>(
        find(buffer_.get() + from, buffer_.get() + end_, c) - buffer_.get());
  }
  return *cache;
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
  char* area = area_.get();
  const std::size_t limit = maxLength_;
  std::size_t n = 0;
  // Stores the bytes [from, to) that still fit in the area.
  auto take = [&](const char* from, const char* to) {
    std::size_t size = static_cast<std::size_t>(to - from);
    if (n < limit) {
      std::size_t room = limit - n;
      std::size_t count = size < room ? size : room;
      std::memcpy(area + n, from, count);
      n += count;
    }
  };
  bool lineEnded = false;
  while (!lineEnded) {
    if (begin_ == end_ && !fillBuffer(site)) break;
    char* const buffer = buffer_.get();
    const char* p = buffer + begin_;
    const char* const e = buffer + end_;
    // The line ends at the first CR or Ctrl-Z held; each search runs once
    // over the bytes, so a line costs its own length only.
    const char* stop = find(p, e, '\r');
    const char* ctrlZ = buffer + nextInBuffer(kCtrlZ, &nextCtrlZ_, begin_);
    if (ctrlZ < stop) stop = ctrlZ;
    if (expandTabs) {
      for (;;) {
        const char* tab = buffer + nextInBuffer(
            '\t', &nextTab_, static_cast<std::size_t>(p - buffer));
        if (tab >= stop) break;
        take(p, tab);
        std::size_t next = (n / 8 + 1) * 8;
        if (next > limit) next = limit;
        if (n < next) {
          std::memset(area + n, ' ', next - n);
          n = next;
        }
        p = tab + 1;
      }
    }
    take(p, stop);
    begin_ = static_cast<std::size_t>(stop - buffer);
    if (stop == e) continue;
    if (*stop == kCtrlZ) {
      lineEnded = true;  // the Ctrl-Z stays for the next read
    } else {             // CR: a LF or FF right after it belongs to it
      ++begin_;
      if (begin_ == end_) fillBuffer(site);
      if (begin_ < end_ &&
          (buffer_[begin_] == '\n' || buffer_[begin_] == '\f')) {
        ++begin_;
      }
      lineEnded = true;
    }
  }
  if (dirty_ > n) std::memset(area + n, ' ', dirty_ - n);
  dirty_ = n;
  lastLength_ = static_cast<std::uint16_t>(n);
  return finish(FileStatus::ok(), site);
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
    while (length > 0 && text[length - 1] == ' ') --length;
  }
  std::string_view line(text, length);
  bool compress = format_ == LineFormat::kText &&
                  std::memchr(text, '\'', length) == nullptr &&
                  std::memchr(text, '"', length) == nullptr;
  // LF, the line (never longer for its compression) and CR.
  const std::size_t most = length + 2;
  if (most <= kBufferSize) {
    // The common case: the line is built right in the buffer.
    if (kBufferSize - end_ < most) flushBuffer(site);
    char* out = buffer_.get() + end_;
    if (linesWritten_) *out++ = '\n';
    if (compress) {
      out = compressBlanks(line, out);
    } else {
      std::memcpy(out, text, length);
      out += length;
    }
    *out++ = '\r';
    end_ = static_cast<std::size_t>(out - buffer_.get());
  } else {
    // A line longer than the buffer itself goes through it in pieces.
    if (linesWritten_) put("\n", 1, site);
    if (compress) {
      std::unique_ptr<char[]> packed(new (std::nothrow) char[length]);
      if (!packed) fail(FileStatus::noMemory(), site);
      char* packedEnd = compressBlanks(line, packed.get());
      put(packed.get(), static_cast<std::size_t>(packedEnd - packed.get()),
          site);
    } else {
      put(text, length, site);
    }
    put("\r", 1, site);
  }
  linesWritten_ = true;
  return finish(FileStatus::ok(), site);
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

void LineFile::closeAtStop() {
  if (isOpen()) closeInternal(run_.stopSite());
}

}  // namespace zim
