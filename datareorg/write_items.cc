#include "datareorg/write_items.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/binding.h"
#include "common/config_record.h"
#include "common/decimal.h"
#include "datareorg/item_entry.h"

namespace zim::datareorg {

namespace {

// The text of an output line padded with blanks to the record area. Only
// the part that the line before dirtied is cleared again.
class PaddedLine {
 public:
  PaddedLine() { std::memset(area_, ' ', sizeof area_); }
  std::string_view fill(std::string_view text) {
    std::memcpy(area_, text.data(), text.size());
    if (dirty_ > text.size()) {
      std::memset(area_ + text.size(), ' ', dirty_ - text.size());
    }
    dirty_ = text.size();
    return {area_, sizeof area_};
  }

 private:
  char area_[kRecordArea];
  std::size_t dirty_ = 0;
};

}  // namespace

void writeItems(SortFile& sort, LineFile& output, bool keepsTrailingBlanks) {
  PaddedLine padded;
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
    output.writeRecord(keepsTrailingBlanks ? padded.fill(text) : text);
  }
}

bool bindsKeepingBlanks(Platform& platform, std::string_view variable) {
  BindingValue value = lookUpBinding(platform, Binding::environment(variable));
  return value.status.isOk() &&
         parseFileName(value.value, FileKind::kLineFile).format ==
             LineFormat::kKeepBlanks;
}

}  // namespace zim::datareorg
