#include "datareorg/write_items.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/config_record.h"
#include "common/decimal.h"
#include "datareorg/item_entry.h"

namespace zim::datareorg {

void writeItems(SortFile& sort, LineFile& output) {
  std::uint16_t runLength = 0;
  while (!sort.returnRecord().isEnd()) {
    const char* entry = sort.area();
    std::size_t textLength = static_cast<std::size_t>(
        digitsValue(entry + kTextLengthOffset, kTextLengthWidth));
    std::string_view text(entry + kTextOffset, textLength + kMinText);
    std::string_view lineTag = text.substr(0, kTagLength);
    if (lineTag == tag::kSeeOne || lineTag == tag::kItemUse) {
      if (runLength == 2) continue;
      ++runLength;
    } else {
      runLength = 0;
    }
    output.writeRecordPadded(text, kRecordArea);
  }
}

}  // namespace zim::datareorg
