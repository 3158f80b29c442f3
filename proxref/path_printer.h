// PathPrinter: the pages of the "PRO CROSS REFERENCE". It takes the sorted
// PathRecords one by one and prints one group per TO-PRO: a gap line of
// one blank, then lines of 80 characters with the PRO's number (leading
// zeros as blanks), the TO-PRO, a "*" in column 15 when nothing but the
// PRO itself leads to it, and up to seven FROM-PRO slots; further lines of
// the group leave columns 1 to 13 blank, unless they begin a page.
//
// A page opens with four heading lines (not counted): the title with the
// page number, a line of one blank, the column heads and the underline. A
// line counter that starts at 99 begins a new page whenever a flush finds
// it above 56. The last line of the report carries FF in column 80. Every
// line is one console line ending in CR LF.

#ifndef PROXREF_PATH_PRINTER_H_
#define PROXREF_PATH_PRINTER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/config_record.h"
#include "common/console.h"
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

  // Prints printLine_ (after a page heading when one is due) and starts a
  // new line.
  void flushLine();
  void startPage();
  void clearLine();
  std::string_view lineToProColumns() const;

  Console& console_;
  char printLine_[kLineWidth];
  char titleLine_[kLineWidth];
  char lineToPro_[kNameLength];
  bool hasLineToPro_ = false;
  char previousPair_[2 * kNameLength];
  bool hasPreviousPair_ = false;
  char lastPrinted_[kNameLength];
  std::uint16_t lineCount_ = 99;
  std::uint16_t pageNumber_ = 0;
  std::uint16_t slotCount_ = 0;
};

// The output side of the sort: every record returned, then the end.
void printPaths(SortFile& sort, Console& console);

}  // namespace zim::proxref

#endif  // PROXREF_PATH_PRINTER_H_
