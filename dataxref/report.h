// SPDX-License-Identifier: MIT
// The "DATAITEM CROSS REFERENCE": the output side of the cross
// reference's sort. XrefReport takes the XrefRecords in ascending order
// and prints three sections, PRONAME, USEDINDI and DBRECORD, each from a
// new page: per data item one line of its number, its name and up to
// seven users, and continuation lines for more users. What is listed is
// the ReferenceFilter's choice; in USEDINDI and DBRECORD an item without
// users is not printed. The pages are a PagedReport keyed on the data
// item, a page begun when a printed line finds the count above 56. The
// report ends with a form feed in the last column of its last line, or
// with a line of a form feed alone.
//
// Every line is written at once, as one console line ending in CR LF.

#ifndef DATAXREF_REPORT_H_
#define DATAXREF_REPORT_H_

#include <array>
#include <cstddef>
#include <optional>

#include "common/console.h"
#include "common/paged_report.h"
#include "common/sort_file.h"
#include "common/name.h"
#include "dataxref/reference_filter.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

// Prints every record that `sort` returns, then the end of the report.
// When the sort holds its records in memory and the platform gives a
// second thread, the records are taken and the lines built there, and
// written here, each at once and in order; a write that ends the run
// stops that thread before the run ends.
void printReport(SortFile& sort, Console& console);

class XrefReport {
 public:
  explicit XrefReport(Console& console);
  XrefReport(const XrefReport&) = delete;
  XrefReport& operator=(const XrefReport&) = delete;

  // One 21-character record, in ascending order.
  void addRecord(const char* record);
  // The end of the report: the form feed and the last flush.
  void finish();

 private:
  static constexpr std::size_t kLineLength = 79;

  // The pending line ends its section; the next line opens a page.
  void startSection(char section);
  // Puts a listed reference into the pending line, flushing that line
  // first when the reference does not belong on it.
  void place(const ListedReference& reference);
  // Prints the pending line if it is to be printed, and starts it afresh.
  void flushLine();

  PagedReport report_;
  ReferenceFilter filter_;
  char section_;
  int slotCount_ = 0;
  std::optional<Name> lineItem_;  // whose line printLine_ holds
  std::array<char, kLineLength> printLine_;
  std::array<char, kXrefLength> lastRecord_;  // the record added last
  bool hasLast_ = false;
};

}  // namespace zim::dataxref

#endif  // DATAXREF_REPORT_H_
