// SPDX-License-Identifier: MIT
// ReferenceFilter: which of the sorted XrefRecords the cross reference
// lists, and the number each listed one shows. A plain reference (blank
// number) counts only after a numbered record of the same data item: its
// definition or a special-name reference. A data item is listed once per
// user, whatever the number, so a second definition of a name is dropped
// too. A number is shown on the first listed record of its item that
// carries it and left blank when it repeats. The filter's state runs on
// across the report's sections.

#ifndef DATAXREF_REFERENCE_FILTER_H_
#define DATAXREF_REFERENCE_FILTER_H_

#include <array>
#include <optional>

#include "common/name.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

using ItemNumber = std::array<char, kNumLength>;

// One record as the report lists it.
struct ListedReference {
  // The record's fields; the special name of two 0x87 bytes becomes
  // CHECKSUM.
  static ListedReference from(const XrefRecord& record);

  Name item;
  Name user;
  ItemNumber number;
};

class ReferenceFilter {
 public:
  // Whether `reference`, the next in sorted order, is listed; if so its
  // number becomes the number to show.
  bool admit(ListedReference& reference);

 private:
  // Each starts as no name, unequal to every name.
  std::optional<Name> lastNumbered_;
  std::optional<Name> previousItem_;
  std::optional<Name> previousUser_;
  ItemNumber previousNumber_ = {' ', ' ', ' ', ' '};
};

}  // namespace zim::dataxref

#endif  // DATAXREF_REFERENCE_FILTER_H_
