// SPDX-License-Identifier: MIT
#include "check/part_items.h"

#include <algorithm>

#include "dataxref/xref_record.h"

namespace zim::check {

namespace {

// The sections a part may begin in.
constexpr std::array<char, 3> kSections = {dataxref::kPronameSection,
                                           dataxref::kUsedInSection,
                                           dataxref::kDbRecordSection};

// The place of `section` in kSections, which is also its index in Begun::usage; a character that
// is none of the three gives 3, past that array's end.
std::size_t indexOf(char section) {
  return static_cast<std::size_t>(
      std::find(kSections.begin(), kSections.end(), section) -
      kSections.begin());
}

}  // namespace

void PartItems::begin(ItemUsage& usage, Begun& begun) {
  usage_ = &usage;
  begun_ = &begun;
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    begun.usage[i].clear();
    from_[i].emplace(begun.usage[i], kSections[i]);
  }
  agreed_ = false;
}

void PartItems::take(std::string_view area, std::string_view record,
                     std::uint32_t line) {
  if (agreed_) {
    from_[0]->take(area, record, line);
    return;
  }
  for (auto& from : from_) from->take(area, record, line);
  // The switch comes after all three have taken the record that makes them agree, so its uses are
  // still kept per section; later records go through from_[0] alone.
  if (from_[0]->section() == from_[1]->section() &&
      from_[0]->section() == from_[2]->section()) {
    agreed_ = true;
    from_[0]->sendTo(*usage_);
  }
}

void PartItems::end() { begun_->left = agreed_ ? from_[0]->section() : '\0'; }

// The reference step begins a file in section PRONAME.
PartsInOrder::PartsInOrder() : section_(dataxref::kPronameSection) {}

void PartsInOrder::add(const PartItems::Begun& begun) {
  // Picked before section_ moves on, since the usage wanted is the one for where this part began.
  usage_.add(begun.usage[indexOf(section_)]);
  // A part that leaves 0 had no setting record, so the next part begins where this one did.
  if (begun.left != '\0') section_ = begun.left;
}

}  // namespace zim::check
