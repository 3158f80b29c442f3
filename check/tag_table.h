// SPDX-License-Identifier: MIT
// TagTable: what the tag of a record means to the checks, worked out the
// first time the tag is met: whether the record is an unknown tag's
// finding, whether the PRO part keeps it, whether ZIMXREXE's reference
// step looks at it and whether ZIMREEXE's grouping does. A file holds a
// few dozen tags, so a record costs one probe of a small table; the tags
// of a file with more than it holds are worked out again each time, so
// that no file makes it grow.

#ifndef CHECK_TAG_TABLE_H_
#define CHECK_TAG_TABLE_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "check/name.h"

namespace zim::check {

struct TagUse {
  bool finding = false;  // neither a tag of the suite nor one of its own
  bool pro = false;      // ProPart::looksAt
  bool items = false;    // ReferenceCollector::looksAt
  // One of the tags the data-item reorganizer's grouping looks at: a data
  // item's, a PRO header's, or a data-item use's, which begin the PRO part.
  bool grouping = false;
};

class TagTable {
 public:
  // `area`: a record area, at least a tag long.
  const TagUse& of(std::string_view area) {
    const std::uint64_t word = wordOf(area);
    const Slot& slot = slots_[slotOf(word)];
    if (slot.word == word && slot.used) return slot.use;
    return lookUp(area, word);
  }

  // What a tag means, worked out afresh.
  static TagUse useOf(std::string_view tag);

 private:
  struct Slot {
    std::uint64_t word = 0;
    TagUse use;
    bool used = false;
  };
  static constexpr unsigned kBits = 8;
  // Probes before a tag is worked out without a slot.
  static constexpr unsigned kProbes = 8;

  static std::uint64_t wordOf(std::string_view area) {
    std::uint64_t word;
    std::memcpy(&word, area.data(), sizeof word);
    return word;
  }
  static std::size_t slotOf(std::uint64_t word) {
    return spreadWord(word, kBits);
  }
  const TagUse& lookUp(std::string_view area, std::uint64_t word);

  std::array<Slot, std::size_t{1} << kBits> slots_{};
  TagUse unkept_;
};

}  // namespace zim::check

#endif  // CHECK_TAG_TABLE_H_
