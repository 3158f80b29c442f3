// SPDX-License-Identifier: MIT
// InputWatch: the platform of the checker's own run. It passes every call
// on and watches the bytes that the configuration's reads return, so that
// the one pass that reads the records also tells where the first Ctrl-Z
// stands (the suite reads nothing after it, and the checker says how much
// it hides) and whether it opens a line of its own.

#ifndef CHECK_INPUT_WATCH_H_
#define CHECK_INPUT_WATCH_H_

#include <cstdint>

#include "check/forwarding_platform.h"

namespace zim::check {

class InputWatch : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  // Watches the file opened for reading next, from its first byte.
  void watchNextInput();

  int open(const std::string& path, OpenIntent intent) override;
  long read(int fd, char* buffer, std::size_t count) override;

  bool sawEndMark() const { return endMark_ >= 0; }
  // The offset of the first Ctrl-Z, and whether a line end (or nothing)
  // stands just before it, so that it opens a line of its own.
  std::int64_t endMarkOffset() const { return endMark_; }
  bool endMarkStartsLine() const { return endMarkStartsLine_; }

 private:
  bool armed_ = false;
  int fd_ = -1;
  std::int64_t offset_ = 0;
  // The two bytes before the next one (NUL before the first).
  char last_ = '\0';
  char beforeLast_ = '\0';
  std::int64_t endMark_ = -1;
  bool endMarkStartsLine_ = true;
};

}  // namespace zim::check

#endif  // CHECK_INPUT_WATCH_H_
