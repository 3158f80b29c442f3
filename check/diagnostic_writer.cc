// SPDX-License-Identifier: MIT
#include "check/diagnostic_writer.h"

#include <charconv>

namespace zim::check {

namespace {

// Turns each diagnostic into one line of text or JSON and keeps the counts for the summary.
// report() settles the severity by the options first, then counts, then writes, so that the counts
// and the severity shown agree.
std::string count(std::uint32_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

}  // namespace

std::string jsonString(std::string_view text) {
  return quotedWith(text, "\\u00", "0123456789abcdef");
}

void DiagnosticWriter::report(Diagnostic d) {
  if (d.severity == Severity::kWarning) {
    if (options_.noWarnings) return;
    // This comes before the counting, so a raised warning counts as an error; with both options
    // set, noWarnings wins and nothing is counted.
    if (options_.werror) d.severity = Severity::kError;
  }
  if (d.severity == Severity::kError) {
    ++errors_;
  } else {
    ++warnings_;
  }
  if (options_.silent) return;
  const std::string_view severity =
      d.severity == Severity::kError ? "error" : "warning";
  // A 32-bit line number has at most 10 digits, so the conversion cannot run out of room and ec is
  // left unchecked.
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, d.line);
  const std::string_view line(digits, static_cast<std::size_t>(end - digits));
  // The pieces go to the output one after the other, with no line built
  // first.
  if (options_.format == Format::kText) {
    output_.add(file_);
    output_.add(":");
    output_.add(line);
    output_.add(": ");
    output_.add(severity);
    output_.add(": ");
    output_.add(d.message);
    output_.add(" [");
    output_.add(d.check);
    output_.add("]\n");
    output_.ended();
    return;
  }
  output_.add("{\"file\":");
  output_.add(jsonFile_);
  output_.add(",\"line\":");
  output_.add(line);
  output_.add(",\"severity\":\"");
  output_.add(severity);
  output_.add("\",\"check\":\"");
  output_.add(d.check);
  output_.add("\",\"message\":");
  output_.add(jsonString(d.message));
  output_.add(",\"names\":[");
  for (std::size_t i = 0; i < d.names.size(); ++i) {
    if (i > 0) output_.add(",");
    output_.add(jsonString(d.names[i].view()));
  }
  output_.add("]}\n");
  output_.ended();
}

std::string DiagnosticWriter::summary() const {
  return count(errors_, "error") + ", " + count(warnings_, "warning") + " in " +
         file_;
}

}  // namespace zim::check
