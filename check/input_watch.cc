// SPDX-License-Identifier: MIT
#include "check/input_watch.h"

#include <cstring>

namespace zim::check {

// Arms the watch: the next successful open for reading becomes the watched file, and its reads are
// searched for the mark until it is found, after which the bytes go to the hidden count. The
// offset and the last two bytes carry over between reads, so the result does not depend on where
// the reads cut the file. The offset is the sum of the counts returned, so the file has to be read
// in sequence with read().
void InputWatch::watchNextInput() {
  armed_ = true;
  fd_ = -1;
  offset_ = 0;
  last_ = '\0';
  beforeLast_ = '\0';
  endMark_ = -1;
  endMarkStartsLine_ = true;
  hidden_ = HiddenCount();
}

void InputWatch::HiddenCount::take(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    ++seen_;
    // A Ctrl-Z counts only once another byte follows: "A", Ctrl-Z, "B" makes 3 bytes, but "A",
    // Ctrl-Z makes 1.
    if (c == 0x1A) {
      previous_ = c;
      continue;
    }
    if (c == '\r') {
      ++lines_;
      openLine_ = false;
    } else if (!((c == '\n' || c == '\f') && previous_ == '\r')) {
      openLine_ = true;  // a LF or FF right after a CR belongs to it
    }
    previous_ = c;
    contentEnd_ = seen_;
    linesAtContentEnd_ = lines_;
    openAtContentEnd_ = openLine_;
  }
}

int InputWatch::open(const std::string& path, OpenIntent intent) {
  int fd = ForwardingPlatform::open(path, intent);
  // A failed open, or one for another purpose, leaves the watch armed.
  if (armed_ && fd >= 0 && intent == OpenIntent::kRead) {
    fd_ = fd;
    armed_ = false;
  }
  return fd;
}

long InputWatch::read(int fd, char* buffer, std::size_t count) {
  long n = ForwardingPlatform::read(fd, buffer, count);
  if (fd != fd_ || n <= 0) return n;
  const auto size = static_cast<std::size_t>(n);
  if (endMark_ >= 0) {
    hidden_.take(buffer, size);
  } else {
    const void* mark = std::memchr(buffer, 0x1A, size);
    if (mark != nullptr) {
      const auto at =
          static_cast<std::size_t>(static_cast<const char*>(mark) - buffer);
      endMark_ = offset_ + static_cast<std::int64_t>(at);
      const char before = at > 0 ? buffer[at - 1] : last_;
      const char twoBefore =
          at > 1 ? buffer[at - 2] : (at == 1 ? last_ : beforeLast_);
      // A LF or FF ends a line only right after a CR.
      endMarkStartsLine_ =
          endMark_ == 0 || before == '\r' ||
          ((before == '\n' || before == '\f') && twoBefore == '\r');
      hidden_.take(buffer + at + 1, size - at - 1);
    }
  }
  // Set before last_ is overwritten: a read of one byte moves the old last_ here.
  beforeLast_ = size > 1 ? buffer[size - 2] : last_;
  last_ = buffer[size - 1];
  offset_ += n;
  return n;
}

}  // namespace zim::check
