// SPDX-License-Identifier: MIT
#include "check/output.h"

#include "common/console.h"

namespace zim::check {

// Writes the gathered text unless an earlier write failed; the buffer is emptied either way, so
// refused text never piles up.
void Output::flush() {
  if (error_ == 0 && !buffer_.empty()) {
    error_ = static_cast<int>(-writeWhole(platform_, fd_, buffer_));
  }
  buffer_.clear();
}

void writeLine(Platform& platform, int fd, std::string_view text) {
  Output output(platform, fd);
  output.put(text);
  output.put("\n");
}

}  // namespace zim::check
