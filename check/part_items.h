// SPDX-License-Identifier: MIT
// PartItems: the data-item usage (ItemUsage) of a file worked out part by
// part, the parts in any order and on any thread, and added up in file
// order to the usage that one pass over the file gives.
//
// The one thing a part takes from the records before it is the section
// the reference step stands in. A part is therefore begun once from each
// of the three sections, until the three collectors stand in the same
// section (the first setting record), and carried on from there once. The
// usage of the records before that point is kept apart for each section
// the part may begin in (Begun); the usage after it goes to a usage of the
// caller's, which may gather many parts, since the references carry their
// places in the file. PartsInOrder then takes the Begun of each part in
// file order: it adds the usage of the section that the part before left,
// and drops the others.

#ifndef CHECK_PART_ITEMS_H_
#define CHECK_PART_ITEMS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "check/item_usage.h"

namespace zim::check {

class PartItems {
 public:
  // What a part leaves to be added in file order: the usage of its first
  // records from each section, and the section it leaves (0 when that is
  // the one it began in, for want of a setting record).
  struct Begun {
    std::array<ItemUsage, 3> usage;
    char left = 0;
  };

  // Begins a part: the usage of its first records goes to `begun`, the
  // rest to `usage`. The parts whose rest goes to one usage must come in
  // file order, since a usage keeps the first place it is given.
  void begin(ItemUsage& usage, Begun& begun);
  // A record of the part that ReferenceCollector::looksAt, as ZIMXREXE
  // reads it (see ItemReferences::take).
  void take(std::string_view area, std::string_view record,
            std::uint32_t line);
  // After the part's last record.
  void end();

 private:
  ItemUsage* usage_ = nullptr;
  Begun* begun_ = nullptr;
  std::array<std::optional<ItemReferences>, 3> from_;
  bool agreed_ = false;  // the three stand in the same section
};

// The Begun parts of a file, taken in file order.
class PartsInOrder {
 public:
  PartsInOrder();
  void add(const PartItems::Begun& begun);
  // The usage of the parts' first records; the rest is the callers'.
  ItemUsage& usage() { return usage_; }

 private:
  ItemUsage usage_;
  char section_;  // where the next part begins
};

}  // namespace zim::check

#endif  // CHECK_PART_ITEMS_H_
