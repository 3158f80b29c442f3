// SPDX-License-Identifier: MIT

#include "dataxref/report.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "dataxref/item_pipe.h"
#include "dataxref/program.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

namespace {

constexpr std::string_view kUnderline =
    "==== ========  ======== ======== ======== ======== ======== ======== "
    "======== ";
constexpr ColumnHeads kPronameHeads = {
    "NUM  DATAITEM  PRONAME  PRONAME  PRONAME  PRONAME  PRONAME  PRONAME  "
    "PRONAME  ",
    kUnderline};
constexpr ColumnHeads kUsedInHeads = {
    "NUM  DATAITEM  USEDINDI USEDINDI USEDINDI USEDINDI USEDINDI USEDINDI "
    "USEDINDI ",
    kUnderline};
constexpr ColumnHeads kDbRecordHeads = {
    "NUM  DATAITEM  DBRECORD DBRECORD DBRECORD DBRECORD DBRECORD DBRECORD "
    "DBRECORD ",
    kUnderline};

// Columns of a data line, counted from 0.
constexpr std::size_t kNumColumn = 0;
constexpr std::size_t kItemColumn = 5;
constexpr std::size_t kFirstSlotColumn = 15;
constexpr std::size_t kSlotWidth = 9;  // a user name and its blank
constexpr int kSlotsPerLine = 7;

constexpr PageLayout kPages = {
    .width = 79,
    .title = "DATAITEM CROSS REFERENCE",
    .titleColumn = 29,
};
static_assert(kPages.keyColumn == kItemColumn);

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The report's lines, every one a single item of at most this many bytes.
static_assert(kMaxPageWidth + 2 <= ItemPipe::kMaxItem);

// The report built on a second thread: the lines it shows go into `pipe`.
struct BuiltBeside {
  SortFile* sort;
  Console* console;  // diverted to the pipe
  ItemPipe* pipe;

  static void build(void* context) {
    BuiltBeside& work = *static_cast<BuiltBeside*>(context);
    XrefReport report(*work.console);
    while (!work.pipe->stopped() && !work.sort->returnRecord().isEnd()) {
      report.addRecord(work.sort->area());
    }
    if (!work.pipe->stopped()) report.finish();
    work.pipe->close();
  }
};

}  // namespace

void printReport(SortFile& sort, Console& console) {
  // A sort held in memory (one that wrote no run to its work file)
  // returns its records without a failure, so they can be taken and the
  // lines built on a second thread, when the run has a second processor,
  // while this one writes them, one at a time and in order as ever. A
  // write that ends the run stops the builder first.
  if (sort.statistics().runs == 0 && console.platform().processors() > 1) {
    ItemPipe pipe;
    Console diverted(console);
    diverted.divert(&pipe);
    BuiltBeside work{&sort, &diverted, &pipe};
    Platform& platform = console.platform();
    std::thread builder;
    if (platform.startThread(&builder, &BuiltBeside::build, &work)) {
      ItemPipe::Item item;
      while (pipe.next(&item)) {
        long rc = console.writeOnly(item.bytes);
        if (console.endsRun(rc)) {
          pipe.stop();
          platform.joinThread(&builder);
          console.actOn(rc, item.site());
        }
      }
      platform.joinThread(&builder);
      return;
    }
  }
  XrefReport report(console);
  while (!sort.returnRecord().isEnd()) report.addRecord(sort.area());
  report.finish();
}

XrefReport::XrefReport(Console& console)
    : report_(console, kPages, kPronameHeads), section_(kPronameSection) {
  printLine_.fill(' ');
}

void XrefReport::addRecord(const char* data) {
  // A record equal in every byte to the one before it changes nothing:
  // the filter let the first through or not, and drops the second either
  // way, leaving its state as it was. Such twins are many (a user that
  // names one item twice), so they are passed over at once.
  if (hasLast_ && std::memcmp(data, lastRecord_.data(), kXrefLength) == 0) {
    return;
  }
  std::memcpy(lastRecord_.data(), data, kXrefLength);
  hasLast_ = true;
  XrefRecord record(data);
  if (record.section() != section_) startSection(record.section());
  ListedReference reference = ListedReference::from(record);
  if (filter_.admit(reference)) place(reference);
}

void XrefReport::startSection(char section) {
  flushLine();  // the pending line belongs to the section that ends
  section_ = section;
  slotCount_ = 0;
  report_.breakPage();
  if (section == kUsedInSection) report_.setColumnHeads(kUsedInHeads);
  if (section == kDbRecordSection) report_.setColumnHeads(kDbRecordHeads);
}

void XrefReport::place(const ListedReference& reference) {
  if (lineItem_ != reference.item) flushLine();     // the item's line is done
  if (slotCount_ > kSlotsPerLine - 1) flushLine();  // the line is full
  ++slotCount_;
  lineItem_ = reference.item;

  ItemNumber shown = reference.number;
  if (!isBlank({shown.data(), shown.size()})) {
    bool digits = std::all_of(shown.begin(), shown.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
    for (std::size_t i = 0; digits && i < shown.size() && shown[i] == '0';
         ++i) {
      shown[i] = ' ';
    }
    std::memcpy(printLine_.data() + kNumColumn, shown.data(), shown.size());
  }
  std::memcpy(printLine_.data() + kItemColumn, reference.item.data(),
              Name::kLength);
  char* slot = printLine_.data() + kFirstSlotColumn +
               kSlotWidth * static_cast<std::size_t>(slotCount_ - 1);
  std::memcpy(slot, reference.user.data(), Name::kLength);
  slot[Name::kLength] = ' ';
  // A definition fills no slot: the next user takes the same one.
  if (reference.user.isBlank()) --slotCount_;
}

void XrefReport::finish() {
  printLine_[kLineLength - 1] = kFormFeed;
  flushLine();
  // The pending line was not printed, so the form feed stands alone.
  if (printLine_[kLineLength - 1] == kFormFeed) {
    report_.printLoose(std::string_view(&kFormFeed, 1));
  }
}

void XrefReport::flushLine() {
  std::string_view line(printLine_.data(), printLine_.size());
  std::string_view name = line.substr(kItemColumn, Name::kLength);
  std::string_view firstSlot = line.substr(kFirstSlotColumn, kSlotWidth);
  if (isBlank(name) && isBlank(firstSlot)) return;
  // In USEDINDI and DBRECORD an item without users is not printed.
  if (section_ != kPronameSection && isBlank(firstSlot)) return;

  report_.print(printLine_);
  printLine_.fill(' ');
  slotCount_ = 0;
}

// What --help says of the program that prints this report.
const ProgramUsage kUsage = reportUsage(
    "ZIMXREXE",
    "Prints the data-item cross reference of a configuration: for every data\n"
    "item, the PROs, data items and database records that use it.\n");

}  // namespace zim::dataxref
