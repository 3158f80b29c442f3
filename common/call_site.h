// SPDX-License-Identifier: MIT
// CallSite: where in a program a library operation was called. Every
// library operation takes one, defaulted to its caller's file and line, so
// that the fatal report can locate the failing call with a code that is
// fixed for each call site of a program.

#ifndef COMMON_CALL_SITE_H_
#define COMMON_CALL_SITE_H_

namespace zim {

class CallSite {
 public:
  // The caller's file and line, taken where the default argument is used.
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return CallSite(file, line);
  }

  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr CallSite(const char* file, unsigned line)
      : file_(file), line_(line) {}

  const char* file_;
  unsigned line_;
};

}  // namespace zim

#endif  // COMMON_CALL_SITE_H_
