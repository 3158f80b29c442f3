// SPDX-License-Identifier: MIT
// PathPrinter: the lines of the "PRO CROSS REFERENCE". It takes the sorted
// PathRecords one by one and builds one group per TO-PRO: lines of 80
// characters with the PRO's number (leading zeros as blanks), the TO-PRO,
// a "*" in column 15 when nothing but the PRO itself leads to it, and up
// to seven FROM-PRO slots. The pages are a PagedReport keyed on the
// TO-PRO: a gap line before each group, the TO-PRO left blank in a
// continuation line unless it begins a page, a page begun when a line
// finds the count above 56. Every line handed over is counted, the empty
// one of the first record too. The last line of the report carries FF in
// column 80.

#ifndef PROXREF_PATH_PRINTER_H_
#define PROXREF_PATH_PRINTER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/console.h"
#include "common/name.h"
#include "common/paged_report.h"
#include "common/sort_file.h"
#include "proxref/path_record.h"

namespace zim::proxref {

class PathPrinter {
 public:
  explicit PathPrinter(Console& console);
  PathPrinter(const PathPrinter&) = delete;
  PathPrinter& operator=(const PathPrinter&) = delete;

  // One PathRecord, in sorted order.
  void accept(std::string_view pathRecord);
  // The end of the records: prints the line being built, ending in FF.
  void finish();

 private:
  static constexpr std::size_t kLineWidth = 80;

  // Prints printLine_ and starts a new line.
  void flushLine();
  void clearLine();

  PagedReport report_;
  char printLine_[kLineWidth];
  std::optional<Name> lineToPro_;
  // TO-PRO and FROM-PRO of the last record accepted.
  std::optional<std::array<Name, 2>> previousPair_;
  std::uint16_t slotCount_ = 0;
};

// The output side of the sort: every record returned, then the end.
void printPaths(SortFile& sort, Console& console);

}  // namespace zim::proxref

#endif  // PROXREF_PATH_PRINTER_H_
