// SPDX-License-Identifier: MIT
// ItemEntry: the record that the data-item reorganizer hands to its sort
// and takes back, a GroupedLine of one configuration line:
//
//   characters  1 to  4  textLength  decimal, the line's length less 8
//                                    (0 for a line shorter than 8)
//   characters  5 to 12  groupKey    the group the line belongs to
//   characters 13 to 19  recordNo    decimal, the line's ordinal number
//   characters 20 on     text        textLength + 8 characters of the line
//
// The sort orders the entries by groupKey alone and keeps entries of one
// key in the order they were released, which is input order: the groups
// come in ascending byte order of their keys, each group's lines in input
// order. recordNo, 7 digits, would wrap after 9999999 lines; ordering by
// it would then mix the lines of a group.

#ifndef DATAREORG_ITEM_ENTRY_H_
#define DATAREORG_ITEM_ENTRY_H_

#include <cstddef>
#include <string_view>

#include "common/grouped_line.h"
#include "common/name.h"
#include "common/suite.h"

namespace zim::datareorg {

// The record areas of the configuration input and output.
inline constexpr std::size_t kRecordArea = suite::kReorganizerArea;

// The text of an entry is never shorter than the tag.
using ItemEntry = GroupedLine<Name::kLength, 7, 8>;

// The lengths the sort is declared for.
inline constexpr std::size_t kEntryMinLength = 28;
inline constexpr std::size_t kEntryMaxLength = suite::kLongestSortRecord;
static_assert(kEntryMinLength == ItemEntry::kTextOffset + ItemEntry::kMinText + 1);
static_assert(kEntryMaxLength ==
              ItemEntry::kTextOffset + ItemEntry::kMinText + kRecordArea);

// Group keys: the leading records keep 8 blanks; a data item's records
// take its name; the PRO part sorts after every capitalized name.
inline constexpr Name kLeadingKey = suite::kBlankName;
inline constexpr Name kProPartKey{"ZZZZZZZZ"};

// The answer that stands in place of the record before a data item that
// is moved, after the tag "ADDADI? ".
inline constexpr std::string_view kAddItemAnswer = "yes";

}  // namespace zim::datareorg

#endif  // DATAREORG_ITEM_ENTRY_H_
