#include "common/line_file.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace zim {

namespace {

constexpr char kCtrlZ = 0x1A;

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
  char* area = area_.get();
  const std::size_t limit = maxLength_;
  std::size_t n = 0;
  bool lineEnded = false;
  while (!lineEnded) {
    if (begin_ == end_ && !fillBuffer(site)) break;
    const char* p = buffer_.get() + begin_;
    const char* e = buffer_.get() + end_;
    // The plain run up to the next CR, Ctrl-Z or (format t) TAB.
    const char* q = p;
    while (q < e && *q != '\r' && *q != kCtrlZ && !(expandTabs && *q == '\t')) {
      ++q;
    }
    std::size_t run = static_cast<std::size_t>(q - p);
    if (n < limit) {
      std::size_t take = run < limit - n ? run : limit - n;
      std::memcpy(area + n, p, take);
      n += take;
    }
    begin_ += run;
    if (q == e) continue;
    char c = *q;
    if (c == '\t') {
      ++begin_;
      std::size_t next = (n / 8 + 1) * 8;
      if (next > limit) next = limit;
      while (n < next) area[n++] = ' ';
    } else if (c == kCtrlZ) {
      lineEnded = true;  // the Ctrl-Z stays for the next read
    } else {             // CR: a LF or FF right after it belongs to it
      ++begin_;
      if (begin_ == end_) fillBuffer(site);
      if (begin_ < end_ && (buffer_[begin_] == '\n' || buffer_[begin_] == '\f')) {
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
  if (linesWritten_) put("\n", 1, site);
  linesWritten_ = true;
  bool compress = format_ == LineFormat::kText &&
                  std::memchr(text, '\'', length) == nullptr &&
                  std::memchr(text, '"', length) == nullptr;
  if (!compress) {
    put(text, length, site);
  } else {
    std::size_t start = 0;
    // Every group of 8 that has at least one more byte after it.
    while (start + 8 < length) {
      const char* group = text + start;
      if (group[6] == ' ' && group[7] == ' ') {
        std::size_t keep = 6;
        while (keep > 0 && group[keep - 1] == ' ') --keep;
        put(group, keep, site);
        put("\t", 1, site);
      } else {
        put(group, 8, site);
      }
      start += 8;
    }
    put(text + start, length - start, site);
  }
  put("\r", 1, site);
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
