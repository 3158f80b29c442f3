// SPDX-License-Identifier: MIT

#include "datareorg/release_items.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/config_record.h"
#include "datareorg/item_entry.h"
#include "datareorg/item_grouping.h"

namespace zim::datareorg {

namespace {

// The entry of the line read last but one, built in the sort's record
// area while it waits for the next line to decide its group: the line is
// copied once, from the input's area to the sort's, and its ordinal
// number is counted up in place.
class HeldEntry {
 public:
  explicit HeldEntry(char* area) : entry_(area) {
    std::memset(entry_ + ItemEntry::kRecordNoOffset, '0',
                ItemEntry::kRecordNoWidth);
  }

  // The line just read, at least the tag's 8 characters of it.
  void take(const LineFile& input) {
    putText(ItemEntry::textOf(input.area(), input.lastLength()));
  }
  // The line becomes `tagLiteral` followed by `value`.
  void replace(std::string_view tagLiteral, std::string_view value) {
    char* text = entry_ + ItemEntry::kTextOffset;
    std::memcpy(text, tagLiteral.data(), tagLiteral.size());
    std::memcpy(text + tagLiteral.size(), value.data(), value.size());
    putLength(tagLiteral.size() + value.size());
  }
  // The next ordinal number, modulo 10^7, as a decimal add would give it.
  void countLine() {
    char* first = entry_ + ItemEntry::kRecordNoOffset;
    for (char* digit = first + ItemEntry::kRecordNoWidth; digit != first;) {
      --digit;
      if (*digit != '9') {
        ++*digit;
        return;
      }
      *digit = '0';
    }
  }
  void release(const Name& groupKey, SortFile& sort) {
    std::memcpy(entry_ + ItemEntry::kGroupOffset, groupKey.data(),
                ItemEntry::kGroupWidth);
    sort.releaseRecord(length_);
  }

 private:
  void putText(std::string_view text) {
    std::memcpy(entry_ + ItemEntry::kTextOffset, text.data(), text.size());
    putLength(text.size());
  }
  // The text's length, less the least, in its four digits.
  void putLength(std::size_t textLength) {
    std::size_t v = textLength - ItemEntry::kMinText;
    char* digits = entry_ + ItemEntry::kTextLengthOffset;
    digits[0] = static_cast<char>('0' + v / 1000 % 10);
    digits[1] = static_cast<char>('0' + v / 100 % 10);
    digits[2] = static_cast<char>('0' + v / 10 % 10);
    digits[3] = static_cast<char>('0' + v % 10);
    length_ = ItemEntry::kTextOffset + textLength;
  }

  char* entry_;
  std::size_t length_ = 0;
};

}  // namespace

std::uint32_t releaseItems(LineFile& input, SortFile& sort) {
  if (input.readNext().isEnd()) return 0;
  HeldEntry held(sort.area());
  held.take(input);

  ItemGrouping grouping;
  for (;;) {
    held.countLine();  // now the ordinal of the held line
    if (input.readNext().isEnd()) break;
    if (grouping.next(ConfigRecord(input.area()))) {
      held.replace(tag::kAddItem, kAddItemAnswer);
    }
    held.release(grouping.groupKey(), sort);
    held.take(input);
  }
  held.release(grouping.groupKey(), sort);
  return grouping.itemCount();
}

}  // namespace zim::datareorg
