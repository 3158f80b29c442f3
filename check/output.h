// SPDX-License-Identifier: MIT
// Output: the checker's standard output, gathered in a buffer and written
// through the platform in large pieces. A full non-blocking stream is
// waited for. A write that fails is remembered, and the output takes
// nothing more, so that the run can end with the error instead of a
// status that says the findings were all written.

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
  // The errno of the first write that failed, 0 while none has.
  int error() const { return error_; }

 private:
  static constexpr std::size_t kFlushSize = 64 * 1024;

  Platform& platform_;
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

// The text of a whole line written to `fd` at once.
void writeLine(Platform& platform, int fd, std::string_view text);

}  // namespace zim::check

#endif  // CHECK_OUTPUT_H_
