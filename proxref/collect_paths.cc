#include "proxref/collect_paths.h"

#include <cstring>
#include <string_view>

#include "common/config_record.h"
#include "common/decimal.h"
#include "proxref/path_record.h"

namespace zim::proxref {

void collectPaths(LineFile& input, SortFile& sort) {
  char currentPro[kNameLength];
  std::memcpy(currentPro, kBlankName.data(), kNameLength);
  char counterDigits[kNumWidth];
  std::memset(counterDigits, '0', sizeof counterDigits);
  DecimalField proCounter(counterDigits, kNumWidth);

  while (!input.readNext().isEnd()) {
    ConfigRecord record(input.area());
    std::string_view name = record.name();
    char* path = sort.area();
    std::memcpy(path + kNumOffset, kBlankNum.data(), kNumWidth);
    std::string_view fromPro;
    if (record.hasTag(tag::kProHeader)) {
      addDecimal(proCounter, 1);
      std::memcpy(path + kNumOffset, counterDigits, kNumWidth);
      std::memcpy(currentPro, name.data(), kNameLength);
      fromPro = kBlankName;
    } else if (record.hasTag(tag::kDestination) ||
               record.hasTag(tag::kFurtherDestination)) {
      fromPro = {currentPro, kNameLength};
    } else if (record.hasTag(tag::kInitialPro)) {
      fromPro = kFromInit;
    } else if (record.hasTag(tag::kPrimaryPro)) {
      fromPro = kFromPrim;
    } else {
      continue;
    }
    if (fromPro == name) fromPro = kFromItself;
    std::memcpy(path + kToProOffset, name.data(), kNameLength);
    std::memcpy(path + kFromProOffset, fromPro.data(), kNameLength);
    sort.releaseRecord(kPathRecordLength);
  }
}

}  // namespace zim::proxref
