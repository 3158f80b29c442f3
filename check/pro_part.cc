// SPDX-License-Identifier: MIT
#include "check/pro_part.h"

namespace zim::check {

namespace {

// A "MORPRO? " answer beginning with N or n ends the PRO groups.
bool startsTrailer(const ConfigRecord& record) {
  if (!record.hasTag(tag::kMorePros)) return false;
  const char answer = record.value()[0];
  return answer == 'N' || answer == 'n';
}

}  // namespace

void ProPart::take(const ConfigRecord& record, std::uint32_t line) {
  const auto current = static_cast<std::int32_t>(groups_.size()) - 1;
  if (record.hasTag(tag::kProHeader)) {
    inTrailer_ = false;
    ProGroup group;
    group.name = Name(record.name());
    group.line = line;
    auto [at, added] = firstGroup_.try_emplace(group.name, current + 1);
    group.first = added;
    groups_.push_back(std::move(group));
    return;
  }
  if (startsTrailer(record)) inTrailer_ = true;
  if (current >= 0 && !inTrailer_) ++groups_.back().records;
  if (record.hasTag(tag::kDestination) ||
      record.hasTag(tag::kFurtherDestination)) {
    Destination destination{Name(record.name()), line, inTrailer_};
    if (current >= 0) {
      groups_.back().destinations.push_back(destination);
    } else if (inTrailer_) {
      leadingDestinations_.push_back(destination);
    }
  } else if (record.hasTag(tag::kInitialPro)) {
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
