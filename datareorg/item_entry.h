// ItemEntry: the record that the data-item reorganizer hands to its sort
// and takes back. One configuration line travels as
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

#include "common/name.h"
#include "common/suite.h"

namespace zim::datareorg {

// The record areas of the configuration input and output.
inline constexpr std::size_t kRecordArea = suite::kReorganizerArea;

inline constexpr std::size_t kTextLengthOffset = 0;
inline constexpr int kTextLengthWidth = 4;
inline constexpr std::size_t kGroupKeyOffset = 4;
inline constexpr std::size_t kGroupKeyLength = Name::kLength;
inline constexpr std::size_t kRecordNoOffset = 12;
inline constexpr int kRecordNoWidth = 7;
inline constexpr std::size_t kTextOffset = 19;

// The text of an entry is never shorter than the tag.
inline constexpr std::size_t kMinText = 8;

// The sort key: groupKey; the sort's stable order does the rest.
inline constexpr std::size_t kSortKeyOffset = kGroupKeyOffset;
inline constexpr std::size_t kSortKeyLength = kGroupKeyLength;

// The lengths the sort is declared for.
inline constexpr std::size_t kEntryMinLength = 28;
inline constexpr std::size_t kEntryMaxLength = suite::kLongestSortRecord;

// Group keys: the leading records keep 8 blanks; a data item's records
// take its name; the PRO part sorts after every capitalized name.
inline constexpr Name kLeadingKey = suite::kBlankName;
inline constexpr Name kProPartKey{"ZZZZZZZZ"};

// What stands in place of the record before a data item that is moved.
inline constexpr std::string_view kAddItemAnswer = "ADDADI? yes";

}  // namespace zim::datareorg

#endif  // DATAREORG_ITEM_ENTRY_H_
