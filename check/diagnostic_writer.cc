// SPDX-License-Identifier: MIT
#include "check/diagnostic_writer.h"

namespace zim::check {

namespace {

std::string count(std::uint32_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

}  // namespace

std::string jsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 15];
    } else {
      json += c;
    }
  }
  json += '"';
  return json;
}

void DiagnosticWriter::report(Diagnostic d) {
  if (d.severity == Severity::kWarning) {
    if (options_.noWarnings) return;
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
  std::string line;
  if (options_.format == Format::kText) {
    line = file_ + ":" + std::to_string(d.line) + ": " + std::string(severity) +
           ": " + d.message + " [" + std::string(d.check) + "]\n";
  } else {
    line = "{\"file\":" + jsonString(file_) +
           ",\"line\":" + std::to_string(d.line) + ",\"severity\":\"" +
           std::string(severity) + "\",\"check\":\"" + std::string(d.check) +
           "\",\"message\":" + jsonString(d.message) + ",\"names\":[";
    for (std::size_t i = 0; i < d.names.size(); ++i) {
      if (i > 0) line += ',';
      line += jsonString(d.names[i].view());
    }
    line += "]}\n";
  }
  output_.put(line);
}

std::string DiagnosticWriter::summary() const {
  return count(errors_, "error") + ", " + count(warnings_, "warning") + " in " +
         file_;
}

}  // namespace zim::check
