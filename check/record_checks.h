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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "check/finding_list.h"
#include "check/name.h"
#include "check/tag_table.h"
#include "common/suite.h"

namespace zim::check {

// What the suite's programs read of a line: their record areas.
using suite::kReorganizerArea;
using suite::kReportArea;

class RecordChecks {
 public:
  // The findings go to `findings`.
  explicit RecordChecks(FindingList& findings) : findings_(findings) {}

  // `record`: the characters read; `area`: the area padded with blanks;
  // `use`: what its tag means (TagTable); `mayHoldLf`: whether the bytes
  // read so far hold a LF that no CR comes just before, without which no
  // record holds one.
  void take(std::string_view record, std::string_view area, std::uint32_t line,
            const TagUse& use, bool mayHoldLf) {
    if (mayHoldLf || record.size() > kReportArea) {
      checkLine(record, line, mayHoldLf);
    }
    // A record of blanks only, an empty line among them, has no tag.
    if (use.finding && record.find_first_not_of(' ') != std::string_view::npos) {
      std::uint64_t tag;
      std::memcpy(&tag, area.data(), sizeof tag);
      findings_.unknownTag(line, tag);
    }
  }
 private:
  void checkLine(std::string_view record, std::uint32_t line, bool mayHoldLf);

  FindingList& findings_;
  bool lfReported_ = false;
};

// The tag of the suite that `tag` misses by one character or by letter
// case only, or an empty view.
std::string_view nearestTag(std::string_view tag);
// Six capital letters, ":" or "?", a blank.
bool isTagShaped(std::string_view tag);

}  // namespace zim::check

#endif  // CHECK_RECORD_CHECKS_H_
