#include "reorg/resequence.h"

#include <array>
#include <cstring>

#include "common/config_record.h"
#include "common/decimal.h"
#include "reorg/progress.h"

namespace zim::reorg {

void startResequencing(SortFile& sort) {
  sort.startSort(Layout::kSequenceKey, Variant::kKeyWidth);
}

namespace {

// "MORPRO? " answered N or n starts a trailer.
bool startsTrailer(const ConfigRecord& record) {
  if (!record.hasTag(tag::kMorePros)) return false;
  char answer = record.value()[0];
  return answer == 'N' || answer == 'n';
}

}  // namespace

void releaseRecords(Run& run, LineFile& input, ProStore& store,
                    SortFile& sort) {
  std::array<char, Variant::kKeyWidth> currentKey;
  std::memcpy(currentKey.data(), Variant::kHeaderKey.data(),
              currentKey.size());
  ProEntry entry;
  std::uint32_t count = 0;
  char* area = sort.area();
  while (!input.readNext().isEnd()) {
    ++count;
    const std::size_t length = input.lastLength();
    const std::size_t textLength =
        length > Layout::kMinText ? length - Layout::kMinText : 0;
    ConfigRecord record(input.area());
    if (record.hasTag(tag::kProHeader)) {
      const Name name(record.name());
      showNamedLine(run.console(), "\x1b[1A  RESEQUENCING PRO ", name, 22);
      store.readEntry(name, entry);
      Variant::putKey(entry, currentKey.data());
    } else if (startsTrailer(record)) {
      std::memcpy(currentKey.data(), Variant::kTrailerKey.data(),
                  currentKey.size());
    }
    putDigits(textLength, 4, area + Layout::kTextLength);
    std::memcpy(area + Layout::kSequenceKey, currentKey.data(),
                currentKey.size());
    putDigits(count, 5, area + Layout::kRecordNo);
    const std::size_t textSize = textLength + Layout::kMinText;
    std::memcpy(area + Layout::kText, input.area().data(), textSize);
    sort.releaseRecord(Layout::kText + textSize);
  }
  run.console().showLine("\x1b[1A  STARTING SORT PHASE                    ");
  input.closeFile();
  store.close();
  store.deleteFile();
}

void writeRecords(Run& run, LineFile& output, SortFile& sort,
                  Totals& totals) {
  Console& console = run.console();
  output.openFile(OpenMode::kOutput);
  console.showLine("\x1b[1A  FINISHING SORT PHASE                   ");
  const char* area = sort.area();
  while (!sort.returnRecord().isEnd()) {
    const std::string_view key(area + Layout::kSequenceKey,
                               Variant::kKeyWidth);
    const std::string_view text(
        area + Layout::kText,
        digitsValue(area + Layout::kTextLength, 4) + Layout::kMinText);
    if (key == Variant::kOrphanKey) {
      if (ConfigRecord(text).hasTag(tag::kProHeader)) {
        ++totals.prosDeleted;
        showNamedLine(console, "                          DELETED ORPHAN PRO ",
                      Name(ConfigRecord(text).name()), 4);
        console.showLine("  ");
      }
      ++totals.recordsDeleted;
      continue;
    }
    output.writeRecordPadded(text, Layout::kMaxText);
    ++totals.recordsOut;
  }
  output.closeFile();
  run.setReturnCode(0);
  console.showLine("\x1b[1A  CONFIGURATION REORGANIZED               ");
  struct Total {
    std::string_view label;
    std::uint32_t count;
  };
  totals.prosOut = totals.prosIn - totals.prosDeleted;
  const Total lines[] = {
      {"RECORDS IN:      ", totals.recordsIn},
      {"RECORDS DELETED: ", totals.recordsDeleted},
      {"RECORDS OUT:     ", totals.recordsOut},
      {"PROS IN:         ", totals.prosIn},
      {"PROS DELETED:    ", totals.prosDeleted},
      {"PROS OUT:        ", totals.prosOut},
  };
  for (const Total& total : lines) {
    console.showItem(total.label, false);
    console.showCounter(total.count, 5, true);
  }
}

}  // namespace zim::reorg
