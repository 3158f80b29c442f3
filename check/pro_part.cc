// SPDX-License-Identifier: MIT
#include "check/pro_part.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/byte_words.h"

namespace zim::check {

namespace {

// A "MORPRO? " answer beginning with N or n ends the PRO groups.
bool startsTrailer(const ConfigRecord& record) {
  if (!record.hasTag(tag::kMorePros)) return false;
  const char answer = record.value()[0];
  return answer == 'N' || answer == 'n';
}

// A tag's eight characters as one word, the first in the lowest bits.
constexpr std::uint64_t tagWord(std::string_view tag) {
  // The byte order must agree with loadLittleEndian, which looksAt applies to the record's bytes,
  // or no tag would match.
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < kTagLength; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(tag[i])} << (8 * i);
  }
  return word;
}

// The tags of the records that take() looks at.
constexpr std::array<std::uint64_t, 6> kKept = {
    tagWord(tag::kProHeader),  tagWord(tag::kMorePros),
    tagWord(tag::kDestination), tagWord(tag::kFurtherDestination),
    tagWord(tag::kInitialPro), tagWord(tag::kPrimaryPro)};

}  // namespace

bool ProPart::looksAt(std::string_view area) {
  return area.size() >= kTagLength &&
         std::find(kKept.begin(), kKept.end(),
                   loadLittleEndian(area.data())) != kKept.end();
}

void ProPart::endGroup(std::uint32_t line) {
  if (groups_.empty() || inTrailer_) return;
  ProGroup& group = groups_.back();
  group.records = line - group.line;
}

void ProPart::end(std::uint32_t lines) {
  endGroup(lines + 1);
  // Names are resolved only now because a record can name a PRO whose header comes later.
  for (Destination& d : destinations_) d.pro = firstGroup(d.name);
  for (Destination& d : leadingDestinations_) d.pro = firstGroup(d.name);
  for (InitialRecord& i : initials_) i.pro = firstGroup(i.name);
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    // The spans are taken once destinations_ has stopped growing, since a push could move its
    // storage. A group's run ends where the next one's begins, so it also holds the destinations
    // of a trailer that follows the group.
    const std::size_t from = groups_[g].firstDestination;
    const std::size_t to = g + 1 < groups_.size()
                               ? groups_[g + 1].firstDestination
                               : destinations_.size();
    groups_[g].destinations = {destinations_.data() + from, to - from};
  }
}

void ProPart::take(const ConfigRecord& record, std::uint32_t line) {
  if (!looksAt(record.tag())) return;
  const auto current = static_cast<std::int32_t>(groups_.size()) - 1;
  if (record.hasTag(tag::kProHeader)) {
    // This comes before inTrailer_ is reset: otherwise a group that a trailer ended would be
    // counted again, with the trailer's records.
    endGroup(line);
    inTrailer_ = false;
    ProGroup group;
    group.name = Name(record.name());
    group.line = line;
    group.firstDestination = static_cast<std::uint32_t>(destinations_.size());
    // A repeated name keeps the index of its first group: headers A, B, A get firstOfName 0, 1, 0,
    // and the third has `first` false.
    auto [at, added] = firstGroup_.try_emplace(group.name, current + 1);
    group.first = added;
    group.firstOfName = at->second;
    groups_.push_back(std::move(group));
    return;
  }
  if (startsTrailer(record)) {
    endGroup(line);
    inTrailer_ = true;
  }
  if (record.hasTag(tag::kDestination) ||
      record.hasTag(tag::kFurtherDestination)) {
    Destination destination{Name(record.name()), line, inTrailer_};
    // A destination before the first header and outside a trailer is dropped.
    if (current >= 0) {
      destinations_.push_back(destination);
    } else if (inTrailer_) {
      leadingDestinations_.push_back(destination);
    }
  } else if (record.hasTag(tag::kInitialPro)) {
    // The trailer is tested first, because `current` still points to the last group there.
    Place place = inTrailer_     ? Place::kTrailer
                  : current >= 0 ? Place::kGroup
                                 : Place::kLeading;
    initials_.push_back({Name(record.name()), line, place, current});
  } else if (record.hasTag(tag::kPrimaryPro)) {
    primaries_.push_back({Name(record.name()), line});
  }
}

std::int32_t ProPart::firstGroup(const Name& name) const {
  auto at = firstGroup_.find(name);
  return at == firstGroup_.end() ? -1 : at->second;
}

}  // namespace zim::check
