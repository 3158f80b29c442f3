// SPDX-License-Identifier: MIT
// InputWatch: the platform of the checker's own run. It passes every call
// on and watches the bytes that the configuration's reads return, so that
// the one pass that reads the records also tells where the first Ctrl-Z
// stands (the suite reads nothing after it, and the checker says how much
// it hides) and whether it opens a line of its own. The bytes after the
// mark are counted as they pass, so that reading the rest of the same
// file to its end tells what the mark hides: the bytes up to the last one
// that is not a Ctrl-Z (the end mark a program writes counts for nothing),
// and the lines a reader would count in them if the mark were gone (a CR
// ends one; a LF or FF right after a CR belongs to it).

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
  // What stands after the mark in the bytes read so far.
  std::int64_t hiddenBytes() const { return hidden_.bytes(); }
  std::int64_t hiddenLines() const { return hidden_.lines(); }

 private:
  class HiddenCount {
   public:
    void take(const char* bytes, std::size_t size);
    std::int64_t bytes() const { return contentEnd_; }
    std::int64_t lines() const {
      return linesAtContentEnd_ + (openAtContentEnd_ ? 1 : 0);
    }

   private:
    std::int64_t seen_ = 0;
    std::int64_t contentEnd_ = 0;  // just after the last byte but Ctrl-Z
    std::int64_t lines_ = 0;
    bool openLine_ = false;        // bytes since the last line end
    char previous_ = '\0';
    std::int64_t linesAtContentEnd_ = 0;
    bool openAtContentEnd_ = false;
  };

  bool armed_ = false;
  int fd_ = -1;
  std::int64_t offset_ = 0;
  // The two bytes before the next one (NUL before the first).
  char last_ = '\0';
  char beforeLast_ = '\0';
  std::int64_t endMark_ = -1;
  bool endMarkStartsLine_ = true;
  HiddenCount hidden_;
};

}  // namespace zim::check

#endif  // CHECK_INPUT_WATCH_H_
