#include "dataxref/report.h"

#include <algorithm>
#include <cstring>

#include "common/decimal.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

namespace {

constexpr char kFormFeed = '\x0C';
constexpr char kBackspace = '\x08';

constexpr std::string_view kReportTitle = "DATAITEM CROSS REFERENCE";
constexpr std::string_view kPageLabel = "PAGE: ";
constexpr std::string_view kPronameHeading =
    "NUM  DATAITEM  PRONAME  PRONAME  PRONAME  PRONAME  PRONAME  PRONAME  "
    "PRONAME  ";
constexpr std::string_view kUsedInHeading =
    "NUM  DATAITEM  USEDINDI USEDINDI USEDINDI USEDINDI USEDINDI USEDINDI "
    "USEDINDI ";
constexpr std::string_view kDbRecordHeading =
    "NUM  DATAITEM  DBRECORD DBRECORD DBRECORD DBRECORD DBRECORD DBRECORD "
    "DBRECORD ";
constexpr std::string_view kUnderline =
    "==== ========  ======== ======== ======== ======== ======== ======== "
    "======== ";
static_assert(kPronameHeading.size() == 78 && kUsedInHeading.size() == 78 &&
              kDbRecordHeading.size() == 78 && kUnderline.size() == 78);

// Columns of a data line, counted from 0.
constexpr std::size_t kNumColumn = 0;
constexpr std::size_t kItemColumn = 5;
constexpr std::size_t kFirstSlotColumn = 15;
constexpr std::size_t kSlotWidth = 9;  // a user name and its blank
constexpr int kSlotsPerLine = 7;
constexpr int kLinesPerPage = 56;  // a flush above this starts a page

// The special name of two 0x87 bytes is shown as CHECKSUM.
constexpr std::string_view kChecksumBytes("\x87\x87", 2);
constexpr std::string_view kChecksumName = "CHECKSUM";

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

template <std::size_t N>
std::string_view view(const std::array<char, N>& chars) {
  return {chars.data(), N};
}

template <std::size_t N>
void fill(std::array<char, N>& chars, std::string_view text) {
  std::memcpy(chars.data(), text.data(), N);
}

}  // namespace

void printReport(SortFile& sort, Console& console) {
  XrefReport report(console);
  while (!sort.returnRecord().isEnd()) report.addRecord(sort.area());
  report.finish();
}

XrefReport::XrefReport(Console& console)
    : console_(console), heading_(kPronameHeading) {
  previousNum_.fill(' ');
  lastPrinted_.fill(' ');
  printLine_.fill(' ');
  titleLine_.fill(' ');
  titleLine_[1] = kBackspace;
  std::memcpy(titleLine_.data() + 29, kReportTitle.data(), kReportTitle.size());
  std::memcpy(titleLine_.data() + 71, kPageLabel.data(), kPageLabel.size());
}

void XrefReport::addRecord(const char* data) {
  XrefRecord record(data);
  const char section = record.section();
  if (section != section_) {
    flushLine();  // the pending line belongs to the section that ends
    section_ = section;
    slotCount_ = 0;
    lineCount_ = 99;  // every section starts on a new page
  }
  if (section == kUsedInSection) heading_ = kUsedInHeading;
  if (section == kDbRecordSection) heading_ = kDbRecordHeading;

  Name item;
  fill(item, record.dataItem());
  if (view(item).starts_with(kChecksumBytes)) fill(item, kChecksumName);
  Name user;
  fill(user, record.user());
  std::array<char, 4> num;
  fill(num, record.num());

  // A plain reference counts only after a numbered record of its item:
  // its definition or a special-name reference.
  const bool numBlank = isBlank(view(num));
  if (numBlank && !lastNumbered_.equals(item)) return;
  if (!numBlank) lastNumbered_.assign(item);
  // Once per user; a second definition of a name is dropped here too.
  if (previousItem_.equals(item) && previousUser_.equals(user)) return;
  if (!previousItem_.equals(item)) previousNum_.fill(' ');
  std::array<char, 4> shownNum = num;
  if (sameNum(num, previousNum_)) shownNum.fill(' ');
  previousItem_.assign(item);
  previousUser_.assign(user);
  previousNum_ = num;

  if (!lineItem_.equals(item)) flushLine();    // the item's line is done
  if (slotCount_ > kSlotsPerLine - 1) flushLine();  // the line is full
  ++slotCount_;
  lineItem_.assign(item);

  if (!isBlank(view(shownNum))) {
    bool digits = std::all_of(shownNum.begin(), shownNum.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
    for (std::size_t i = 0; digits && i < shownNum.size() && shownNum[i] == '0';
         ++i) {
      shownNum[i] = ' ';
    }
    std::memcpy(printLine_.data() + kNumColumn, shownNum.data(), 4);
  }
  std::memcpy(printLine_.data() + kItemColumn, item.data(), item.size());
  char* slot = printLine_.data() + kFirstSlotColumn +
               kSlotWidth * static_cast<std::size_t>(slotCount_ - 1);
  std::memcpy(slot, user.data(), user.size());
  slot[user.size()] = ' ';
  // A definition fills no slot: the next user takes the same one.
  if (isBlank(view(user))) --slotCount_;
}

void XrefReport::finish() {
  printLine_[kLineLength - 1] = kFormFeed;
  flushLine();
  // The pending line was not printed, so the form feed stands alone.
  if (printLine_[kLineLength - 1] == kFormFeed) show(std::string_view(&kFormFeed, 1));
}

void XrefReport::flushLine() {
  std::string_view line = view(printLine_);
  std::string_view name = line.substr(kItemColumn, 8);
  std::string_view firstSlot = line.substr(kFirstSlotColumn, kSlotWidth);
  if (isBlank(name) && isBlank(firstSlot)) return;
  // In USEDINDI and DBRECORD an item without users is not printed.
  if (section_ != kPronameSection && isBlank(firstSlot)) return;

  if (lineCount_ > kLinesPerPage) startPage();
  Name flushed;
  fill(flushed, name);
  const bool sameAsPrinted = sameName(flushed, lastPrinted_);
  if (!sameAsPrinted && !isBlank(view(flushed))) {
    show(" ");
    ++lineCount_;
  }
  // A continuation line of the same item shows no name.
  if (sameAsPrinted) {
    std::memset(printLine_.data() + kItemColumn, ' ', flushed.size());
  }
  if (!isBlank(line)) show(line);
  printLine_.fill(' ');
  ++lineCount_;
  slotCount_ = 0;
  lastPrinted_ = flushed;
}

void XrefReport::startPage() {
  lineCount_ = 0;
  lastPrinted_.fill(' ');
  ++pageNumber_;
  // The last two digits of the page number, zeros in front as blanks.
  char sign;
  DecimalField page(titleLine_.data() + 77, 2);
  binaryToDecimalSeparateSign(pageNumber_, &sign, page);
  if (titleLine_[77] == '0') {
    titleLine_[77] = ' ';
    if (titleLine_[78] == '0') titleLine_[78] = ' ';
  }
  show(view(titleLine_));
  show(" ");
  show(heading_);
  show(kUnderline);
  titleLine_[0] = kFormFeed;
  titleLine_[1] = kBackspace;
}

}  // namespace zim::dataxref
