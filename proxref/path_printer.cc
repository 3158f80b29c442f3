#include "proxref/path_printer.h"

#include <cstring>

namespace zim::proxref {

namespace {

constexpr std::size_t kLastLineCount = 56;  // a flush above it starts a page

// Columns of a report line, 0-based.
constexpr std::size_t kNumColumn = 0;
constexpr std::size_t kToProColumn = 5;
constexpr std::size_t kMarkColumn = 14;
constexpr std::size_t kFirstSlotColumn = 16;
constexpr std::size_t kSlotWidth = 9;  // 8 characters and a blank
constexpr std::uint16_t kSlotsPerLine = 7;
constexpr std::size_t kLastColumn = 79;

constexpr std::string_view kTitle = "PRO CROSS REFERENCE";
constexpr std::size_t kTitleColumn = 34;
constexpr std::string_view kPageLabel = "PAGE: ";
constexpr std::size_t kPageLabelColumn = 72;
constexpr std::size_t kPageNumberColumn = 78;

constexpr std::string_view kGapLine = " ";
constexpr std::string_view kColumnHeads =
    "NUM  TO-PRO     FROM-PRO FROM-PRO FROM-PRO FROM-PRO FROM-PRO FROM-PRO "
    "FROM-PRO ";
constexpr std::string_view kUnderline =
    "==== ========   ======== ======== ======== ======== ======== ======== "
    "======== ";

constexpr char kFormFeed = '\f';
constexpr char kBackspace = '\b';

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

std::size_t slotColumn(std::uint16_t slot) {
  return kFirstSlotColumn + kSlotWidth * (slot - 1u);
}

}  // namespace

PathPrinter::PathPrinter(Console& console) : console_(console) {
  clearLine();
  std::memset(titleLine_, ' ', kLineWidth);
  titleLine_[1] = kBackspace;
  std::memcpy(titleLine_ + kTitleColumn, kTitle.data(), kTitle.size());
  std::memcpy(titleLine_ + kPageLabelColumn, kPageLabel.data(),
              kPageLabel.size());
  std::memcpy(lastPrinted_, kBlankName.data(), kNameLength);
}

void PathPrinter::clearLine() { std::memset(printLine_, ' ', kLineWidth); }

std::string_view PathPrinter::lineToProColumns() const {
  return {printLine_ + kToProColumn, kNameLength};
}

void PathPrinter::accept(std::string_view pathRecord) {
  std::string_view pair = pathRecord.substr(kToProOffset, 2 * kNameLength);
  std::string_view toPro = pathRecord.substr(kToProOffset, kNameLength);
  std::string_view fromPro = pathRecord.substr(kFromProOffset, kNameLength);
  std::string_view num = pathRecord.substr(kNumOffset, kNumWidth);
  bool hasNum = num != kBlankNum;

  // A reference repeated under the same TO-PRO is listed once.
  if (hasPreviousPair_ && !hasNum &&
      pair == std::string_view(previousPair_, sizeof previousPair_)) {
    return;
  }
  std::memcpy(previousPair_, pair.data(), pair.size());
  hasPreviousPair_ = true;

  if (!hasLineToPro_ || toPro != std::string_view(lineToPro_, kNameLength)) {
    flushLine();
  }
  if (slotCount_ >= kSlotsPerLine) flushLine();

  ++slotCount_;
  std::memcpy(lineToPro_, toPro.data(), kNameLength);
  hasLineToPro_ = true;
  std::memcpy(printLine_ + kToProColumn, toPro.data(), kNameLength);
  if (hasNum) {
    // The number with its leading zeros shown as blanks.
    std::size_t i = 0;
    for (; i < num.size() && num[i] == '0'; ++i) printLine_[kNumColumn + i] = ' ';
    for (; i < num.size(); ++i) printLine_[kNumColumn + i] = num[i];
  }
  char* slot = printLine_ + slotColumn(slotCount_);
  std::memcpy(slot, fromPro.data(), kNameLength);
  slot[kNameLength] = ' ';
  // A PRO header fills no slot: the next FROM-PRO takes the same one.
  if (fromPro == kBlankName) --slotCount_;
}

void PathPrinter::finish() {
  printLine_[kLastColumn] = kFormFeed;
  flushLine();
}

void PathPrinter::flushLine() {
  if (lineCount_ > kLastLineCount) startPage();
  char shown[kNameLength];
  std::memcpy(shown, printLine_ + kToProColumn, kNameLength);
  std::string_view toPro(shown, kNameLength);
  std::string_view last(lastPrinted_, kNameLength);

  if (toPro != last && !isBlank(toPro)) {
    ++lineCount_;
    console_.showLine(kGapLine);
  }
  // A continuation line does not repeat its TO-PRO.
  if (toPro == last) {
    std::memset(printLine_ + kToProColumn, ' ', kNameLength);
  }
  if (!isBlank(lineToProColumns())) {
    std::string_view slot1(printLine_ + slotColumn(1), kNameLength);
    std::string_view slot2(printLine_ + slotColumn(2), kNameLength);
    if (slot1 == kBlankName || (slot1 == kFromItself && slot2 == kBlankName)) {
      printLine_[kMarkColumn] = '*';
    }
  }
  std::string_view line(printLine_, kLineWidth);
  if (!isBlank(line)) console_.showLine(line);

  clearLine();
  ++lineCount_;
  slotCount_ = 0;
  std::memcpy(lastPrinted_, shown, kNameLength);
}

void PathPrinter::startPage() {
  lineCount_ = 0;
  ++pageNumber_;
  // The page number modulo 100, its leading zero shown as a blank (page
  // 100 shows two blanks).
  unsigned page = pageNumber_ % 100u;
  unsigned tens = page / 10;
  unsigned units = page % 10;
  titleLine_[kPageNumberColumn] = tens == 0 ? ' ' : static_cast<char>('0' + tens);
  titleLine_[kPageNumberColumn + 1] =
      page == 0 ? ' ' : static_cast<char>('0' + units);

  console_.showLine({titleLine_, kLineWidth});
  console_.showLine(kGapLine);
  console_.showLine(kColumnHeads);
  console_.showLine(kUnderline);

  titleLine_[0] = kFormFeed;
  titleLine_[1] = kBackspace;
  std::memcpy(lastPrinted_, kBlankName.data(), kNameLength);
}

void printPaths(SortFile& sort, Console& console) {
  PathPrinter printer(console);
  while (!sort.returnRecord().isEnd()) printer.accept(sort.record());
  printer.finish();
}

}  // namespace zim::proxref
