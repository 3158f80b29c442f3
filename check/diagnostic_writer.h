// SPDX-License-Identifier: MIT
// DiagnosticWriter: writes the diagnostics of one file to standard output
// and counts them, in one of two forms:
//
//   text  file:line: severity: message [check]
//   json  {"file":...,"line":...,"severity":...,"check":...,
//          "message":...,"names":[...]}, one object per line
//
// --no-warnings drops the warnings; --werror makes them errors. The
// summary ("2 errors, 5 warnings in app.cfg") is the caller's, on
// standard error.

#ifndef CHECK_DIAGNOSTIC_WRITER_H_
#define CHECK_DIAGNOSTIC_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "check/diagnostic.h"
#include "check/output.h"

namespace zim::check {

enum class Format { kText, kJson };

// `text` as a JSON string, quotation marks included; a byte that is not
// printable ASCII becomes \u00XX (bytes read as Latin-1), so the output is
// ASCII whatever the file holds.
std::string jsonString(std::string_view text);

struct WriterOptions {
  Format format = Format::kText;
  bool noWarnings = false;
  bool werror = false;
  bool silent = false;  // count only (the graph takes standard output)
};

class DiagnosticWriter : public DiagnosticSink {
 public:
  DiagnosticWriter(Output& output, std::string_view file, WriterOptions options)
      : output_(output),
        file_(file),
        jsonFile_(jsonString(file)),
        options_(options) {}

  void report(Diagnostic diagnostic) override;

  std::uint32_t errors() const { return errors_; }
  std::uint32_t warnings() const { return warnings_; }
  // "2 errors, 5 warnings in app.cfg"
  std::string summary() const;

 private:
  Output& output_;
  std::string file_;
  std::string jsonFile_;  // the file's name as a JSON string
  WriterOptions options_;
  std::uint32_t errors_ = 0;
  std::uint32_t warnings_ = 0;
};


}  // namespace zim::check

#endif  // CHECK_DIAGNOSTIC_WRITER_H_
