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
#include <unordered_map>

#include "check/diagnostic.h"
#include "check/name.h"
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

  // `record`: the characters read; `area`: the area padded with blanks.
  void take(std::string_view record, std::string_view area, std::uint32_t line,
            DiagnosticSink& sink);

 private:
  void checkTag(std::string_view tag, std::uint32_t line, DiagnosticSink& sink);

  std::size_t areaSize_;
  bool lfReported_ = false;
  // What each tag seen so far needs: a file holds a few dozen tags, so
  // each is looked at once; the tag of the record before is at hand.
  enum class TagKind { kKnown, kOwn, kFinding };
  TagKind kindOf(std::string_view tag);
  std::unordered_map<std::uint64_t, TagKind> tagKinds_;
  // The tags looked up last, one per place of a small table, so that the
  // few tags of a file seldom reach the map.
  struct Recent {
    std::uint64_t word = 0;
    TagKind kind = TagKind::kFinding;
    bool used = false;
  };
  std::array<Recent, 64> recent_{};
};

// The tag of the suite that `tag` misses by one character or by letter
// case only, or an empty view.
std::string_view nearestTag(std::string_view tag);
// Six capital letters, ":" or "?", a blank.
bool isTagShaped(std::string_view tag);

}  // namespace zim::check

#endif  // CHECK_RECORD_CHECKS_H_
