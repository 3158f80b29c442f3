#include "datareorg/release_items.h"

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
    std::string_view text = ItemEntry::textOf(input.area(), input.lastLength());
    std::memcpy(text_, text.data(), text.size());
    length_ = text.size();
  }
  // The record becomes `tagLiteral` followed by `value`.
  void replace(std::string_view tagLiteral, std::string_view value) {
    std::memcpy(text_, tagLiteral.data(), tagLiteral.size());
    std::memcpy(text_ + tagLiteral.size(), value.data(), value.size());
    length_ = tagLiteral.size() + value.size();
  }
  std::string_view text() const { return {text_, length_}; }

 private:
  char text_[kRecordArea];
  std::size_t length_ = 0;
};

void release(const HeldRecord& held, const Name& groupKey,
             const DecimalField& recordNo, SortFile& sort) {
  sort.releaseRecord(ItemEntry::put(sort.area(), groupKey.view(),
                                    recordNo.digits(), held.text()));
}

}  // namespace

std::uint32_t releaseItems(LineFile& input, SortFile& sort) {
  if (input.readNext().isEnd()) return 0;
  HeldRecord held;
  held.take(input);

  ItemGrouping grouping;
  char counterDigits[ItemEntry::kRecordNoWidth];
  std::memset(counterDigits, '0', sizeof counterDigits);
  DecimalField recordCounter(counterDigits, ItemEntry::kRecordNoWidth);

  for (;;) {
    addDecimal(recordCounter, 1);  // now the ordinal of the held line
    if (input.readNext().isEnd()) break;
    if (grouping.next(ConfigRecord(input.area()))) {
      held.replace(tag::kAddItem, kAddItemAnswer);
    }
    release(held, grouping.groupKey(), recordCounter, sort);
    held.take(input);
  }
  release(held, grouping.groupKey(), recordCounter, sort);
  return grouping.itemCount();
}

}  // namespace zim::datareorg
