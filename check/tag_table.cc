// SPDX-License-Identifier: MIT
#include "check/tag_table.h"

#include <algorithm>

#include "check/pro_part.h"
#include "check/record_checks.h"
#include "common/config_record.h"
#include "dataxref/collect.h"

namespace zim::check {

// Works out what a record's tag means to the checks and caches it by the area's first eight bytes,
// in an open-addressed table whose slots, once filled, are never emptied or replaced.
TagUse TagTable::useOf(std::string_view tag) {
  TagUse use;
  tag = tag.substr(0, kTagLength);
  const bool known =
      std::find(tag::kAll.begin(), tag::kAll.end(), tag) != tag::kAll.end();
  // A tag-shaped tag far from every tag of the suite is the application's
  // own.
  use.finding = !known && !(isTagShaped(tag) && nearestTag(tag).empty());
  use.pro = ProPart::looksAt(tag);
  use.items = dataxref::ReferenceCollector::looksAt(tag);
  use.grouping = tag == tag::kDataItem || tag == tag::kProHeader ||
                 tag == tag::kItemUse;
  return use;
}

const TagUse& TagTable::lookUp(std::string_view area, std::uint64_t word) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = slotOf(word);
  for (unsigned probe = 0; probe < kProbes; ++probe, at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    // As no slot is ever freed, the first unused one proves the tag was not stored further on.
    if (!slot.used) {
      slot = {word, useOf(area), true};
      return slot.use;
    }
    if (slot.word == word) return slot.use;
  }
  // Overwritten by the next tag that finds no slot, so the caller must use this reference before
  // then.
  unkept_ = useOf(area);
  return unkept_;
}

}  // namespace zim::check
