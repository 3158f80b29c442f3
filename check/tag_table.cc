// SPDX-License-Identifier: MIT
#include "check/tag_table.h"

#include <algorithm>

#include "check/pro_part.h"
#include "check/record_checks.h"
#include "common/byte_words.h"
#include "common/config_record.h"
#include "dataxref/collect.h"

namespace zim::check {

std::uint64_t TagTable::wordOf(std::string_view area) {
  return loadLittleEndian(area.data());
}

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
  return use;
}

const TagUse& TagTable::lookUp(std::string_view area, std::uint64_t word) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = (word * 0x9E3779B97F4A7C15ull) >> (64 - kBits);
  for (unsigned probe = 0; probe < kProbes; ++probe, at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (!slot.used) {
      slot = {word, useOf(area), true};
      last_ = slot;
      return slot.use;
    }
    if (slot.word == word) {
      last_ = slot;
      return slot.use;
    }
  }
  unkept_ = useOf(area);
  last_.used = false;
  return unkept_;
}

}  // namespace zim::check
