// SPDX-License-Identifier: MIT
// Binding: how a file finds its name. A user-bound file names an
// environment variable ("UT-S-DDIN"); the value found there, or under the
// part of the name after its last "-" ("DDIN"), is the file name. A work
// file names itself with a literal ("ZIMPREOR.$T1[X]").
//
// A file name ends at the first blank or control character, or at an
// option group "[" ... "]" written directly after it. parseFileName splits
// a value into the path, the options and the boundName (the name's last
// component), or gives status "94" for a bad name or option group.

#ifndef COMMON_BINDING_H_
#define COMMON_BINDING_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "common/file_status.h"
#include "common/platform.h"

namespace zim {

class Binding {
 public:
  static Binding environment(std::string_view variable) {
    return Binding(true, variable);
  }
  static Binding literal(std::string_view name) {
    return Binding(false, name);
  }

  bool isEnvironment() const { return environment_; }
  std::string_view text() const { return text_; }

 private:
  Binding(bool environment, std::string_view text)
      : environment_(environment), text_(text) {}

  bool environment_;
  std::string_view text_;
};

// Text line formats: "t" blank compression (the default), "n" no blank
// compression, "u" trailing blanks kept and no blank compression. A TAB is
// expanded on reading in format "t" only.
enum class LineFormat { kText, kNoCompression, kKeepBlanks };

struct FileName {
  FileStatus status;       // "00", or "94"
  std::string path;        // the name as the platform opens it
  std::string boundName;   // the last component of the name
  LineFormat format = LineFormat::kText;
  std::size_t maxLength = 0;  // 0: the declared record area length
};

FileName parseFileName(std::string_view value, FileKind kind);

// The value of the file's name: the literal, or the environment value.
// Status "92" when neither variable is set.
struct BindingValue {
  FileStatus status;
  std::string value;
};
BindingValue lookUpBinding(Platform& platform, const Binding& binding);

}  // namespace zim

#endif  // COMMON_BINDING_H_
