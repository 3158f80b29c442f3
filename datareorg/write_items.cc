// SPDX-License-Identifier: MIT

#include "datareorg/write_items.h"

#include <cstdint>
#include <string_view>

#include "common/config_record.h"
#include "datareorg/item_batch.h"

namespace zim::datareorg {

void writeItems(SortFile& sort, LineFile& output) {
  // Lives outside the batch loop: set to 0 again for each batch, it would let two more lines of
  // the same run through.
  std::uint16_t runLength = 0;
  while (!sort.returnRecordInPlace().isEnd()) {
    // The lines are read where the sort holds them.
    ItemBatch::Reader lines(sort.recordFrom(ItemBatch::kGroupWidth));
    std::string_view text;
    while (lines.next(text)) {
      std::string_view lineTag = text.substr(0, kTagLength);
      if (lineTag == tag::kSeeOne || lineTag == tag::kItemUse) {
        // For SEEONE, ENTODN, SEEONE the count goes 0, 1, 2 and the third line is dropped; staying
        // at 2, it cannot overflow.
        if (runLength == 2) continue;
        ++runLength;
      } else {
        runLength = 0;
      }
      output.writeRecordPadded(text, kRecordArea);
    }
  }
}

}  // namespace zim::datareorg
