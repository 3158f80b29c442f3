// SPDX-License-Identifier: MIT

#include "common/console.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "common/run.h"

namespace zim {

// Turns items into bytes and gets each one out whole. The show methods build a single piece, line
// end included, and hand it to write, which gives it to the sink if one is set and otherwise sends
// it through writeOnly and writeWhole. The result then reaches actOn, which ends the run only
// where endsRun says so. formatCounter does not check the room at `out`: it can need 21
// characters, a sign and 20 digits.
std::size_t formatCounter(std::int64_t value, int width, char* out) {
  char digits[24];
  int n = 0;
  bool negative = value < 0;
  // Negating as unsigned also works for the lowest int64, whose signed negation would overflow.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  // Digits come out lowest first and are reversed below: 42 at width 5 is gathered as "24000" and
  // written as "00042". The loop runs at least once, so 0 gives a digit even at width 0.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n < width && n < 20) digits[n++] = '0';
  std::size_t length = 0;
  if (negative) out[length++] = '-';
  while (n > 0) out[length++] = digits[--n];
  return length;
}

long writeWhole(Platform& platform, int fd, std::string_view data) {
  while (!data.empty()) {
    long n = platform.write(fd, data.data(), data.size());
    if (n == -EINTR) continue;
    if (n == -EAGAIN || n == -EWOULDBLOCK) {
      int rc = platform.waitWritable(fd);
      // An interrupted wait is no failure; the write is simply tried again.
      if (rc < 0 && rc != -EINTR) return rc;
      continue;
    }
    if (n < 0) return n;
    if (n == 0) return -EIO;  // a stream that takes nothing would never end
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void Console::write(std::string_view bytes, const CallSite& site) {
  if (sink_ != nullptr) {
    sink_->take(bytes, site);
    return;
  }
  actOn(writeOnly(bytes), site);
}

// Goes to standard output even while the console is diverted, since only write looks at the sink.
long Console::writeOnly(std::string_view bytes) {
  return writeWhole(run_.platform(), kStdout, bytes);
}

bool Console::endsRun(long rc) const {
  return rc < 0 && rc != -EPIPE && use_ == StandardOutput::kReport;
}

void Console::actOn(long rc, const CallSite& site) {
  if (endsRun(rc)) run_.failStandardOutput(static_cast<int>(-rc), site);
}

Platform& Console::platform() { return run_.platform(); }

void Console::showItem(std::string_view text, bool endsLine,
                       CallSite site) {
  if (!endsLine) {
    write(text, site);
    return;
  }
  showLine(text, site);
}

void Console::showCounter(std::int64_t value, int width, bool endsLine,
                          CallSite site) {
  // Room for the 21 characters of the longest counter and CR LF.
  char buffer[32];
  std::size_t length = formatCounter(value, width, buffer);
  if (endsLine) {
    buffer[length++] = '\r';
    buffer[length++] = '\n';
  }
  write({buffer, length}, site);
}

void Console::showLine(std::string_view text, CallSite site) {
  char buffer[1100];
  // Up to 1098 characters fit here with CR LF; longer text takes a string, so that the line still
  // goes out as one piece.
  if (text.size() + 2 <= sizeof buffer) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\r';
    buffer[text.size() + 1] = '\n';
    write({buffer, text.size() + 2}, site);
    return;
  }
  std::string line(text);
  line += "\r\n";
  write(line, site);
}

}  // namespace zim
