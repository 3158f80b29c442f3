// SPDX-License-Identifier: MIT
// Console: the items a program shows on standard output. Each item is
// written at once and whole, with nothing between items; an item that ends
// the line is followed by CR LF. A short write goes on with the rest, and
// a non-blocking stream that is full is waited for.
//
// What an error of the stream means depends on what standard output is to
// the run:
//   kConsole  progress and totals beside the run's real product (a file):
//             every error of the stream is ignored;
//   kReport   the run's only product: a line that cannot be written ends
//             the run with the fatal report on "<STANDARD-OUTPUT>", at the
//             call that showed it. A reader that has gone (EPIPE) is the
//             one error that is not reported: it ends the process by
//             SIGPIPE (see Run).

#ifndef COMMON_CONSOLE_H_
#define COMMON_CONSOLE_H_

#include <cstdint>
#include <string_view>

#include "common/call_site.h"
#include "common/platform.h"

namespace zim {

class Run;

enum class StandardOutput { kConsole, kReport };

// Takes the items of a diverted console: the bytes that would have been
// written, in one piece, and the call site that showed them.
class ItemSink {
 public:
  virtual ~ItemSink() = default;
  virtual void take(std::string_view bytes, const CallSite& site) = 0;
};

class Console {
 public:
  // A copy shows on the same stream for the same run, and can be
  // diverted by itself.
  Console(Run& run, StandardOutput use) : run_(run), use_(use) {}

  // A text item, written byte for byte.
  void showItem(std::string_view text, bool endsLine,
                CallSite site = CallSite::current());
  // A counter item: `value` in decimal with at least `width` digits,
  // zero-filled on the left; a value that needs more digits gets them all.
  void showCounter(std::int64_t value, int width, bool endsLine,
                   CallSite site = CallSite::current());
  // A whole line: `text` followed by CR LF, in one write.
  void showLine(std::string_view text, CallSite site = CallSite::current());

  // From now on the items go to `sink` (nullptr: to standard output).
  void divert(ItemSink* sink) { sink_ = sink; }
  // The write of one item's bytes, its failure returned and not acted
  // on: 0, or the negated errno of the write that failed.
  long writeOnly(std::string_view bytes);
  // Whether a write that returned `rc` ends the run; actOn then ends it
  // with the fatal report at `site`, as showing an item would have, and
  // does nothing otherwise.
  bool endsRun(long rc) const;
  void actOn(long rc, const CallSite& site);
  // The platform of the run.
  Platform& platform();

 private:
  void write(std::string_view bytes, const CallSite& site);

  Run& run_;
  StandardOutput use_;
  ItemSink* sink_ = nullptr;
};

// The digits of a counter item: at least `width` digits, zero-filled, a
// minus sign in front of a negative value.
std::size_t formatCounter(std::int64_t value, int width, char* out);

// Writes all of `data` to the stream `fd`: a short write goes on with the
// rest, an interrupted one is tried again, and a full non-blocking stream
// (EAGAIN) is waited for. Returns 0, or the negated errno of the write
// that failed.
long writeWhole(Platform& platform, int fd, std::string_view data);

}  // namespace zim

#endif  // COMMON_CONSOLE_H_
