// SPDX-License-Identifier: MIT
// Diagnostic: one finding of the checker, at a line of a configuration
// file, with its severity, the stable name of its check, a message that
// names the program of the suite it predicts, and the names involved.

#ifndef CHECK_DIAGNOSTIC_H_
#define CHECK_DIAGNOSTIC_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/name.h"

namespace zim::check {

enum class Severity { kError, kWarning };

// The stable names of the checks, as they stand in brackets and in JSON.
namespace checks {
inline constexpr std::string_view kDanglingDestination = "dangling-destination";
inline constexpr std::string_view kMissingInitialPro = "missing-initial-pro";
inline constexpr std::string_view kInitialProReached = "initial-pro-reached";
inline constexpr std::string_view kTooManyDestinations =
    "too-many-destinations";
inline constexpr std::string_view kSequenceOverflow = "sequence-overflow";
inline constexpr std::string_view kLfLineEnds = "lf-line-ends";
inline constexpr std::string_view kLongLine = "long-line";
inline constexpr std::string_view kEarlyEndMark = "early-end-mark";
inline constexpr std::string_view kOrphan = "orphan";
inline constexpr std::string_view kDanglingAfterReorganization =
    "dangling-after-reorganization";
inline constexpr std::string_view kTooManyDestinationsAfterReorganization =
    "too-many-destinations-after-reorganization";
inline constexpr std::string_view kDuplicatePro = "duplicate-pro";
inline constexpr std::string_view kUndefinedItem = "undefined-item";
inline constexpr std::string_view kUnusedItem = "unused-item";
inline constexpr std::string_view kMovedItem = "moved-item";
inline constexpr std::string_view kUnknownTag = "unknown-tag";
}  // namespace checks

struct Diagnostic {
  std::uint32_t line = 0;
  Severity severity = Severity::kError;
  std::string_view check;
  std::string message;
  std::vector<Name> names;
};

// Receives diagnostics as the checks find them.
class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void report(Diagnostic diagnostic) = 0;
};

// A name as a message shows it: in quotation marks, all 8 characters, a
// quotation mark or backslash escaped with a backslash and any byte that
// is not printable ASCII as \xNN.
std::string quoted(std::string_view name);
inline std::string quoted(const Name& name) { return quoted(name.view()); }

// `text` in quotation marks, a quotation mark or backslash escaped with a
// backslash and any byte that is not printable ASCII as `byteEscape` and
// two of the 16 `hexDigits`: the quoting of a message and of JSON alike.
std::string quotedWith(std::string_view text, std::string_view byteEscape,
                       const char (&hexDigits)[17]);

}  // namespace zim::check

#endif  // CHECK_DIAGNOSTIC_H_
