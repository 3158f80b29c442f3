// SPDX-License-Identifier: MIT

#include <cstring>
#include <string_view>

#include "common/config_record.h"
#include "common/decimal.h"
#include "common/name.h"
#include "common/suite.h"
#include "proxref/path_record.h"
#include "proxref/program.h"

namespace zim::proxref {

// Turns the configuration into sort records in one forward pass. The latest header's name is
// carried along in currentPro, so destinations depend on the input order. Each record is built in
// the sort's own area and then released, and the area is asked for again before the next one.
void collectPaths(LineFile& input, SortFile& sort) {
  Name currentPro = suite::kBlankName;
  char counterDigits[kNumWidth];
  std::memset(counterDigits, '0', sizeof counterDigits);
  // The field counts in counterDigits itself, so the digits copied below are already the new
  // number; the first header gets 0001.
  DecimalField proCounter(counterDigits, kNumWidth);

  while (!input.readNext().isEnd()) {
    ConfigRecord record(input.area());
    // Most records are of other tags: they are told by the tag alone.
    const bool proHeader = record.hasTag(tag::kProHeader);
    Name fromPro;  // a PRO header's is blank
    if (!proHeader) {
      if (record.hasTag(tag::kDestination) ||
          record.hasTag(tag::kFurtherDestination)) {
        fromPro = currentPro;
      } else if (record.hasTag(tag::kInitialPro)) {
        fromPro = kFromInit;
      } else if (record.hasTag(tag::kPrimaryPro)) {
        fromPro = kFromPrim;
      } else {
        continue;
      }
    }
    const Name name(record.name());
    char* path = sort.area();
    if (proHeader) {
      addDecimal(proCounter, 1);
      std::memcpy(path + kNumOffset, counterDigits, kNumWidth);
      currentPro = name;
    } else {
      // PathPrinter::accept tells references from headers by this blank number, and drops repeats
      // of references alone.
      std::memcpy(path + kNumOffset, kBlankNum.data(), kNumWidth);
    }
    if (fromPro == name) fromPro = kFromItself;
    std::memcpy(path + kToProOffset, name.data(), Name::kLength);
    std::memcpy(path + kFromProOffset, fromPro.data(), Name::kLength);
    sort.releaseRecord(kPathRecordLength);
  }
}

}  // namespace zim::proxref
