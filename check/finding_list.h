// SPDX-License-Identifier: MIT
// FindingList: the findings of the reading pass (lf-line-ends, long-line,
// unknown-tag, moved-item), kept small until the diagnostics of the file
// are written in line order after the PRO checks: each holds what its
// message needs, not the message, so a file full of findings costs a few
// words for each. They are added in line order, the findings of one line
// in the order the checks run.

#ifndef CHECK_FINDING_LIST_H_
#define CHECK_FINDING_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/diagnostic.h"

namespace zim::check {

class FindingList {
 public:
  // `areaSize`: the checker's record area; a record that fills it may be
  // longer still.
  explicit FindingList(std::size_t areaSize) : areaSize_(areaSize) {}

  // A record of `length` characters with `lfs` LFs in it.
  void lfLineEnds(std::uint32_t line, std::size_t length, std::size_t lfs) {
    add({line, Kind::kLfLineEnds, lfs, length});
  }
  // A record longer than a program's record area.
  void longLine(std::uint32_t line, std::size_t length) {
    add({line, Kind::kLongLine, 0, length});
  }
  // A record whose first eight characters are `tag`.
  void unknownTag(std::uint32_t line, std::uint64_t tag) {
    add({line, Kind::kUnknownTag, tag, 0});
  }
  // The data item `name`, defined at `definedAt`, moved from after the
  // PRO part's start: `line` is the record before the definition.
  void movedItem(std::uint32_t line, std::uint64_t name,
                 std::uint32_t definedAt) {
    add({line, Kind::kMovedItem, name, definedAt});
  }

  // The same, for a definition in a part of the file that is looked at
  // apart from the records before it: the item is moved only when the PRO
  // part has begun before that part (takeFrom).
  void movedItemIfBegun(std::uint32_t line, std::uint64_t name,
                        std::uint32_t definedAt) {
    add({line, Kind::kMovedIfBegun, name, definedAt});
  }

  // Takes the findings of `part`, the next part of the file, after those
  // held: its moved items of movedItemIfBegun when `proPartBegun`, and its
  // lf-line-ends only while none is held, since the file's is told once.
  void takeFrom(const FindingList& part, bool proPartBegun);
  // Lets the findings go, keeping their memory for the next part.
  void reset() { findings_.clear(); }

  std::size_t size() const { return findings_.size(); }
  std::uint32_t lineOf(std::size_t i) const { return findings_[i].line; }
  // The diagnostic of finding `i`.
  Diagnostic describe(std::size_t i);
  // Lets the findings go.
  void clear();

 private:
  enum class Kind : std::uint8_t { kLfLineEnds, kLongLine, kUnknownTag,
                                   kMovedItem, kMovedIfBegun };
  struct Finding {
    std::uint32_t line;
    Kind kind;
    // A tag or a name, as its eight bytes; the LFs of an lf-line-ends.
    std::uint64_t word;
    std::size_t count;  // a length, or a line
  };
  static_assert(sizeof(Finding) == 24, "a finding is three words");
  void add(const Finding& finding) { findings_.push_back(finding); }
  const std::string& tagMessage(std::uint64_t tag);

  std::size_t areaSize_;
  std::vector<Finding> findings_;
  bool lfHeld_ = false;
  // The message of each unknown tag, made once; a file with more such
  // tags than this has its further ones made each time.
  static constexpr std::size_t kKeptMessages = 256;
  std::unordered_map<std::uint64_t, std::string> tagMessages_;
  std::string made_;
};

}  // namespace zim::check

#endif  // CHECK_FINDING_LIST_H_
