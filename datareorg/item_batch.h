// SPDX-License-Identifier: MIT
// ItemBatch: what the data-item reorganizer hands to its sort and takes
// back, a LineBatch of consecutive configuration lines under the key of
// the group they belong to:
//
//   group   8 bytes    the group's key, the sort's key
//   then per line:
//   length  2 bytes    the characters of the line's text (low byte first)
//   text    length     the line as read, filled up with blanks to at
//                      least the tag's 8 characters
//
// The sort orders the batches by their group alone and keeps batches of
// one key in the order they were released, which is input order: the
// groups come in ascending byte order of their keys, each group's lines in
// input order, however many lines there are.

#ifndef DATAREORG_ITEM_BATCH_H_
#define DATAREORG_ITEM_BATCH_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "common/config_record.h"
#include "common/line_batch.h"
#include "common/name.h"
#include "common/suite.h"

namespace zim::datareorg {

// The record areas of the configuration input and output.
inline constexpr std::size_t kRecordArea = suite::kReorganizerArea;

using ItemBatch = LineBatch<Name::kLength>;

// The text of a line is never shorter than the tag.
inline constexpr std::size_t kMinText = 8;

// The text of a line of `length` characters read into `area`, which is
// padded with blanks: at least kMinText characters of it.
inline std::string_view textOf(std::string_view area, std::size_t length) {
  return area.substr(0, std::max(length, kMinText));
}

// The lengths the sort is declared for: a batch of one shortest line, and
// as long as a single line with its length digits, key and record number
// would be, so that the sort's least budget is that of one such line.
inline constexpr std::size_t kEntryMinLength = ItemBatch::kMinLength + kMinText;
inline constexpr std::size_t kEntryMaxLength = suite::kLongestSortRecord;
static_assert(ItemBatch::kMinLength + kRecordArea <= kEntryMaxLength);

// Group keys: the leading records keep 8 blanks; a data item's records
// take its name; the PRO part sorts after every capitalized name.
inline constexpr Name kLeadingKey = suite::kBlankName;
inline constexpr Name kProPartKey{"ZZZZZZZZ"};

// The line that stands in place of the record before a data item that is
// moved: the tag "ADDADI? " and its answer.
inline constexpr std::string_view kAddItemLine = "ADDADI? yes";
static_assert(kAddItemLine.substr(0, kMinText) == tag::kAddItem);

}  // namespace zim::datareorg

#endif  // DATAREORG_ITEM_BATCH_H_
