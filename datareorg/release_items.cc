#include "datareorg/release_items.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/config_record.h"
#include "common/decimal.h"
#include "datareorg/item_entry.h"
#include "datareorg/item_grouping.h"

namespace zim::datareorg {

namespace {

// The line read last but one, waiting for the next line to decide its
// group: its text padded with blanks to at least the tag's 8 characters.
class HeldRecord {
 public:
  void take(const LineFile& input) {
    length_ = std::max<std::size_t>(input.lastLength(), kMinText);
    std::memcpy(text_, input.area().data(), length_);
  }
  void replace(std::string_view text) {
    std::memcpy(text_, text.data(), text.size());
    length_ = text.size();
  }
  std::string_view text() const { return {text_, length_}; }

 private:
  char text_[kRecordArea];
  std::size_t length_ = 0;
};

void release(const HeldRecord& held, std::string_view groupKey,
             const DecimalField& recordNo, SortFile& sort) {
  std::string_view text = held.text();
  char* entry = sort.area();
  putDigits(text.size() - kMinText, kTextLengthWidth,
            entry + kTextLengthOffset);
  std::memcpy(entry + kGroupKeyOffset, groupKey.data(), kGroupKeyLength);
  std::memcpy(entry + kRecordNoOffset, recordNo.digits().data(),
              kRecordNoWidth);
  std::memcpy(entry + kTextOffset, text.data(), text.size());
  sort.releaseRecord(kTextOffset + text.size());
}

}  // namespace

std::uint32_t releaseItems(LineFile& input, SortFile& sort) {
  if (input.readNext().isEnd()) return 0;
  HeldRecord held;
  held.take(input);

  ItemGrouping grouping;
  char counterDigits[kRecordNoWidth];
  std::memset(counterDigits, '0', sizeof counterDigits);
  DecimalField recordCounter(counterDigits, kRecordNoWidth);

  for (;;) {
    addDecimal(recordCounter, 1);  // now the ordinal of the held line
    if (input.readNext().isEnd()) break;
    if (grouping.next(ConfigRecord(input.area()))) {
      held.replace(kAddItemAnswer);
    }
    release(held, grouping.groupKey(), recordCounter, sort);
    held.take(input);
  }
  release(held, grouping.groupKey(), recordCounter, sort);
  return grouping.itemCount();
}

}  // namespace zim::datareorg
