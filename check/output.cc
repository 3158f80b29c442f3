// SPDX-License-Identifier: MIT
#include "check/output.h"

namespace zim::check {

void Output::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    long n = platform_.write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void writeLine(Platform& platform, int fd, std::string_view text) {
  Output output(platform, fd);
  output.put(text);
  output.put("\n");
}

}  // namespace zim::check
