// SPDX-License-Identifier: MIT
// ItemGrouping: what the data-item reorganizer decides for a line once it
// has seen the line after it. An "ENTDIN: " line starts that data item's
// group and, once the PRO part has begun (a PRO header or an "ENTODN: "
// line), turns the line before it into "ADDADI? yes", since the definition
// is moved up to the others; an "ENTPRN: " or "ENTODN: " line starts the
// PRO part; any other line changes nothing. The first line of a file is
// never looked at this way: it only waits for the line after it.

#ifndef DATAREORG_ITEM_GROUPING_H_
#define DATAREORG_ITEM_GROUPING_H_

#include <cstdint>

#include "common/config_record.h"
#include "common/name.h"
#include "datareorg/item_batch.h"

namespace zim::datareorg {

class ItemGrouping {
 public:
  // Looks at `next`, the line after the held one. True when the held line
  // becomes "ADDADI? yes".
  bool next(const ConfigRecord& next) {
    if (next.hasTag(tag::kDataItem)) {
      ++itemCount_;
      groupKey_ = Name(next.name());
      return proPartSeen_;
    }
    if (next.hasTag(tag::kProHeader) || next.hasTag(tag::kItemUse)) {
      proPartSeen_ = true;
      groupKey_ = kProPartKey;
    }
    return false;
  }

  // The group key in force for the held line.
  const Name& groupKey() const { return groupKey_; }
  // The "ENTDIN: " lines looked at so far.
  std::uint32_t itemCount() const { return itemCount_; }

 private:
  Name groupKey_ = kLeadingKey;
  bool proPartSeen_ = false;
  std::uint32_t itemCount_ = 0;
};

}  // namespace zim::datareorg

#endif  // DATAREORG_ITEM_GROUPING_H_
