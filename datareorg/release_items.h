// SPDX-License-Identifier: MIT
// releaseItems: the input side of the data-item reorganizer's sort. It
// reads the configuration to its end and releases every line once, in an
// ItemBatch, under the group key in force after the line that follows it
// has been looked at:
//
//   - the line before an "ENTDIN: " record joins that data item's group
//     (and becomes "ADDADI? yes" once the PRO part has begun, since the
//     definition is moved up to the others);
//   - the line before an "ENTPRN: " or "ENTODN: " record joins the PRO
//     part;
//   - every other line keeps the key of the line before it.
//
// Consecutive lines under one key go to the sort together, as one batch,
// and only their own characters are copied, so a short line costs only
// its length and two bytes.

#ifndef DATAREORG_RELEASE_ITEMS_H_
#define DATAREORG_RELEASE_ITEMS_H_

#include <cstdint>

#include "common/line_file.h"
#include "common/sort_file.h"

namespace zim::datareorg {

// Returns the number of "ENTDIN: " records read (the first line of the
// file is never counted: it only ever waits for the line after it).
std::uint32_t releaseItems(LineFile& input, SortFile& sort);

}  // namespace zim::datareorg

#endif  // DATAREORG_RELEASE_ITEMS_H_
