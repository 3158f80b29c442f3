// SPDX-License-Identifier: MIT

#include "dataxref/reference_filter.h"

#include <cstring>
#include <string_view>

namespace zim::dataxref {

namespace {

// The special name of two 0x87 bytes is shown as CHECKSUM.
constexpr std::string_view kChecksumBytes("\x87\x87", 2);
constexpr Name kChecksumName{"CHECKSUM"};

}  // namespace

ListedReference ListedReference::from(const XrefRecord& record) {
  ListedReference reference{record.dataItem(), record.user(), {}};
  // Only the first two bytes are tested; whatever follows them in the name is replaced as well.
  if (reference.item.view().starts_with(kChecksumBytes)) {
    reference.item = kChecksumName;
  }
  std::memcpy(reference.number.data(), record.num().data(), kNumLength);
  return reference;
}

bool ReferenceFilter::admit(ListedReference& reference) {
  const Name& item = reference.item;
  const bool numbered =
      std::string_view(reference.number.data(), kNumLength) != kBlankNum;
  if (!numbered && lastNumbered_ != item) return false;
  if (numbered) lastNumbered_ = item;
  if (previousItem_ == item && previousUser_ == reference.user) return false;
  // Forgetting the number on a new item lets SPCL show on B even when A has just shown it.
  if (previousItem_ != item) previousNumber_.fill(' ');
  // The number as read is kept, not the blanked one: with SPCL three times on one item, storing
  // the blank would make the third show again.
  const ItemNumber number = reference.number;
  if (number == previousNumber_) reference.number.fill(' ');
  previousItem_ = item;
  previousUser_ = reference.user;
  previousNumber_ = number;
  return true;
}

}  // namespace zim::dataxref
