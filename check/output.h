// SPDX-License-Identifier: MIT
// Output: the checker's standard output, gathered in a buffer and written
// through the platform in large pieces. A write that fails is given up
// silently, as every console write of the suite is.

#ifndef CHECK_OUTPUT_H_
#define CHECK_OUTPUT_H_

#include <string>
#include <string_view>

#include "common/platform.h"

namespace zim::check {

class Output {
 public:
  Output(Platform& platform, int fd) : platform_(platform), fd_(fd) {}
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void put(std::string_view text) {
    add(text);
    ended();
  }
  // A piece of a line, and the end of one: the buffer is written only
  // after whole lines.
  void add(std::string_view text) { buffer_ += text; }
  void ended() {
    if (buffer_.size() >= kFlushSize) flush();
  }
  void flush();

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;

  Platform& platform_;
  int fd_;
  std::string buffer_;
};

// The text of a whole line written to `fd` at once.
void writeLine(Platform& platform, int fd, std::string_view text);

}  // namespace zim::check

#endif  // CHECK_OUTPUT_H_
