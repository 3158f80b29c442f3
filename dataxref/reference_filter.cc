#include "dataxref/reference_filter.h"

namespace zim::dataxref {

namespace {

// The special name of two 0x87 bytes is shown as CHECKSUM.
constexpr std::string_view kChecksumBytes("\x87\x87", 2);
constexpr std::string_view kChecksumName = "CHECKSUM";

bool isBlank(const ItemNumber& number) {
  return view(number).find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

ListedReference ListedReference::from(const XrefRecord& record) {
  ListedReference reference;
  fill(reference.item, record.dataItem());
  if (view(reference.item).starts_with(kChecksumBytes)) {
    fill(reference.item, kChecksumName);
  }
  fill(reference.user, record.user());
  fill(reference.number, record.num());
  return reference;
}

ReferenceFilter::ReferenceFilter() { previousNumber_.fill(' '); }

bool ReferenceFilter::admit(ListedReference& reference) {
  const ItemName& item = reference.item;
  const bool numbered = !isBlank(reference.number);
  if (!numbered && !lastNumbered_.equals(item)) return false;
  if (numbered) lastNumbered_.assign(item);
  if (previousItem_.equals(item) && previousUser_.equals(reference.user)) {
    return false;
  }
  if (!previousItem_.equals(item)) previousNumber_.fill(' ');
  const ItemNumber number = reference.number;
  if (sameNumber(number, previousNumber_)) reference.number.fill(' ');
  previousItem_.assign(item);
  previousUser_.assign(reference.user);
  previousNumber_ = number;
  return true;
}

}  // namespace zim::dataxref
