// Console: the items a program shows on standard output. Each item is
// written at once, with nothing between items; an item that ends the line
// is followed by CR LF. Console output has no failure path: an error of the
// stream is ignored.

#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <cstdint>
#include <string_view>

#include "common/platform.h"

namespace zim {

class Console {
 public:
  explicit Console(Platform& platform) : platform_(platform) {}

  // A text item, written byte for byte.
  void showItem(std::string_view text, bool endsLine);
  // A counter item: `value` in decimal with at least `width` digits,
  // zero-filled on the left; a value that needs more digits gets them all.
  void showCounter(std::int64_t value, int width, bool endsLine);
  // A whole line: `text` followed by CR LF, in one write.
  void showLine(std::string_view text);

 private:
  Platform& platform_;
};

// Writes all of `data` to the stream `fd`: a short write goes on with the
// rest, an interrupted one is tried again. Returns 0, or the negated errno
// of the write that failed.
long writeWhole(Platform& platform, int fd, std::string_view data);

// The digits of a counter item: at least `width` digits, zero-filled, a
// minus sign in front of a negative value.
std::size_t formatCounter(std::int64_t value, int width, char* out);

}  // namespace zim

#endif  // COMMON_CONSOLE_H_
