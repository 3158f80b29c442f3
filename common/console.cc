#include "common/console.h"

#include <cstring>
#include <string>

namespace zim {

std::size_t formatCounter(std::int64_t value, int width, char* out) {
  char digits[24];
  int n = 0;
  bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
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

void Console::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    long n = platform_.write(kStdout, data, size);
    if (n <= 0) return;  // console errors are ignored
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Console::showItem(std::string_view text, bool endsLine) {
  if (!endsLine) {
    writeAll(text.data(), text.size());
    return;
  }
  showLine(text);
}

void Console::showCounter(std::int64_t value, int width, bool endsLine) {
  char buffer[32];
  std::size_t length = formatCounter(value, width, buffer);
  if (endsLine) {
    buffer[length++] = '\r';
    buffer[length++] = '\n';
  }
  writeAll(buffer, length);
}

void Console::showLine(std::string_view text) {
  char buffer[1100];
  if (text.size() + 2 <= sizeof buffer) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\r';
    buffer[text.size() + 1] = '\n';
    writeAll(buffer, text.size() + 2);
    return;
  }
  std::string line(text);
  line += "\r\n";
  writeAll(line.data(), line.size());
}

}  // namespace zim
