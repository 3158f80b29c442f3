// SPDX-License-Identifier: MIT

#include "proxref/path_printer.h"

#include <cstring>
#include <span>

#include "proxref/program.h"

namespace zim::proxref {

namespace {

// Columns of a report line, 0-based.
constexpr std::size_t kNumColumn = 0;
constexpr std::size_t kToProColumn = 5;
constexpr std::size_t kMarkColumn = 14;
constexpr std::size_t kFirstSlotColumn = 16;
constexpr std::size_t kSlotWidth = 9;  // 8 characters and a blank
constexpr std::uint16_t kSlotsPerLine = 7;
constexpr std::size_t kLastColumn = 79;

std::size_t slotColumn(std::uint16_t slot) {
  return kFirstSlotColumn + kSlotWidth * (slot - 1u);
}

// The mark of a group's first line: nothing leads to the PRO, or nothing
// but itself.
void markUnreached(std::span<char> line) {
  const Name slot1({line.data() + slotColumn(1), Name::kLength});
  const Name slot2({line.data() + slotColumn(2), Name::kLength});
  if (slot1.isBlank() || (slot1 == kFromItself && slot2.isBlank())) {
    line[kMarkColumn] = '*';
  }
}

constexpr PageLayout kPages = {
    .width = 80,
    .title = "PRO CROSS REFERENCE",
    .titleColumn = 34,
    .keyShown = &markUnreached,
};
static_assert(kPages.keyColumn == kToProColumn);

constexpr ColumnHeads kColumnHeads = {
    .heads = "NUM  TO-PRO     FROM-PRO FROM-PRO FROM-PRO FROM-PRO FROM-PRO "
             "FROM-PRO FROM-PRO ",
    .underline = "==== ========   ======== ======== ======== ======== "
                 "======== ======== ======== ",
};

}  // namespace

PathPrinter::PathPrinter(Console& console)
    : report_(console, kPages, kColumnHeads) {
  clearLine();
}

void PathPrinter::clearLine() { std::memset(printLine_, ' ', kLineWidth); }

void PathPrinter::accept(std::string_view pathRecord) {
  const Name toPro(pathRecord.substr(kToProOffset, Name::kLength));
  const Name fromPro(pathRecord.substr(kFromProOffset, Name::kLength));
  std::string_view num = pathRecord.substr(kNumOffset, kNumWidth);
  bool hasNum = num != kBlankNum;

  // A reference repeated under the same TO-PRO is listed once.
  const std::array<Name, 2> pair = {toPro, fromPro};
  if (!hasNum && previousPair_ == pair) return;
  previousPair_ = pair;

  if (lineToPro_ != toPro) flushLine();
  if (slotCount_ >= kSlotsPerLine) flushLine();

  ++slotCount_;
  lineToPro_ = toPro;
  std::memcpy(printLine_ + kToProColumn, toPro.data(), Name::kLength);
  if (hasNum) {
    // The number with its leading zeros shown as blanks.
    std::size_t i = 0;
    for (; i < num.size() && num[i] == '0'; ++i) printLine_[kNumColumn + i] = ' ';
    for (; i < num.size(); ++i) printLine_[kNumColumn + i] = num[i];
  }
  char* slot = printLine_ + slotColumn(slotCount_);
  std::memcpy(slot, fromPro.data(), Name::kLength);
  slot[Name::kLength] = ' ';
  // A PRO header fills no slot: the next FROM-PRO takes the same one.
  if (fromPro.isBlank()) --slotCount_;
}

void PathPrinter::finish() {
  printLine_[kLastColumn] = kFormFeed;
  flushLine();
}

void PathPrinter::flushLine() {
  report_.print(printLine_);
  clearLine();
  slotCount_ = 0;
}

void printPaths(SortFile& sort, Console& console) {
  PathPrinter printer(console);
  while (!sort.returnRecord().isEnd()) printer.accept(sort.record());
  printer.finish();
}

// What --help says of the program that prints this report.
const ProgramUsage kUsage = reportUsage(
    "ZIMPPATH",
    "Prints the PRO cross reference of a configuration: for every PRO, the\n"
    "PROs that lead to it.\n");

}  // namespace zim::proxref
