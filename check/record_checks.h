// SPDX-License-Identifier: MIT
// RecordChecks: the checks of each record on its own, as the suite's line
// file reads it (t, n or u; CR line ends; a Ctrl-Z ends the data):
//
//   lf-line-ends  a record that holds LF bytes: the file's lines end in LF
//                 alone, so the suite reads them as one record (once per
//                 file);
//   long-line     longer than 2048 characters, which the reorganizers cut
//                 (an error), or than 1040, which the two reports cut (a
//                 warning);
//   unknown-tag   a record that does not begin with a tag (six capital
//                 letters, ":" or "?", a blank), or whose tag is one
//                 letter or its case away from a tag of the suite: every
//                 program passes it over as an other record.
//
// A record of only blanks, an empty line among them, is no record with a
// tag and passes.

#ifndef CHECK_RECORD_CHECKS_H_
#define CHECK_RECORD_CHECKS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/diagnostic.h"
#include "check/name.h"
#include "check/tag_table.h"
#include "common/suite.h"

namespace zim::check {

// What the suite's programs read of a line: their record areas.
using suite::kReorganizerArea;
using suite::kReportArea;

class RecordChecks {
 public:
  // `areaSize`: the checker's own record area; a record that fills it may
  // be longer still.
  explicit RecordChecks(std::size_t areaSize) : areaSize_(areaSize) {}

  // `record`: the characters read; `area`: the area padded with blanks;
  // `use`: what its tag means (TagTable); `mayHoldLf`: whether the bytes
  // read so far hold a LF that no CR comes just before, without which no
  // record holds one.
  void take(std::string_view record, std::string_view area, std::uint32_t line,
            const TagUse& use, bool mayHoldLf, DiagnosticSink& sink);
  // The same, the tag looked up here and every record looked into for LFs.
  void take(std::string_view record, std::string_view area, std::uint32_t line,
            DiagnosticSink& sink) {
    take(record, area, line, tags_.of(area), true, sink);
  }

 private:
  void checkLf(std::string_view record, std::uint32_t line,
               DiagnosticSink& sink);
  void checkLength(std::string_view record, std::uint32_t line,
                   DiagnosticSink& sink);
  void reportTag(std::string_view tag, std::uint32_t line,
                 DiagnosticSink& sink);

  std::size_t areaSize_;
  bool lfReported_ = false;
  TagTable tags_;
};

// The tag of the suite that `tag` misses by one character or by letter
// case only, or an empty view.
std::string_view nearestTag(std::string_view tag);
// Six capital letters, ":" or "?", a blank.
bool isTagShaped(std::string_view tag);

}  // namespace zim::check

#endif  // CHECK_RECORD_CHECKS_H_
