#include "reorg/resequence.h"

#include <array>
#include <cstring>

#include "common/config_record.h"
#include "common/decimal.h"
#include "reorg/progress.h"

namespace zim::reorg {

template <Variant V>
void startResequencing(SortFile& sort) {
  sort.startSort(SortEntry<V>::kGroupOffset, SortEntry<V>::kGroupWidth);
}

namespace {

// "MORPRO? " answered N or n starts a trailer.
bool startsTrailer(const ConfigRecord& record) {
  if (!record.hasTag(tag::kMorePros)) return false;
  char answer = record.value()[0];
  return answer == 'N' || answer == 'n';
}

}  // namespace

template <Variant V>
void releaseRecords(Run& run, LineFile& input, ProStore& store,
                    SortFile& sort) {
  using Entry = SortEntry<V>;
  std::array<char, V::kKeyWidth> currentKey;
  std::memcpy(currentKey.data(), V::kHeaderKey.data(), currentKey.size());
  ProEntry entry;
  std::uint32_t count = 0;
  char recordNo[Entry::kRecordNoWidth];
  while (!input.readNext().isEnd()) {
    ++count;
    ConfigRecord record(input.area());
    if (record.hasTag(tag::kProHeader)) {
      const Name name(record.name());
      showNamedLine(run.console(), "\x1b[1A  RESEQUENCING PRO ", name, 22);
      store.readEntry(name, entry);
      V::putKey(entry, currentKey.data());
    } else if (startsTrailer(record)) {
      std::memcpy(currentKey.data(), V::kTrailerKey.data(),
                  currentKey.size());
    }
    putDigits(count, Entry::kRecordNoWidth, recordNo);
    sort.releaseRecord(Entry::put(
        sort.area(), {currentKey.data(), currentKey.size()},
        {recordNo, sizeof recordNo},
        Entry::textOf(input.area(), input.lastLength())));
  }
  run.console().showLine("\x1b[1A  STARTING SORT PHASE                    ");
  input.closeFile();
  store.close();
  store.deleteFile();
}

template <Variant V>
void writeRecords(Run& run, LineFile& output, SortFile& sort,
                  Totals& totals) {
  using Entry = SortEntry<V>;
  Console& console = run.console();
  output.openFile(OpenMode::kOutput);
  console.showLine("\x1b[1A  FINISHING SORT PHASE                   ");
  const char* area = sort.area();
  while (!sort.returnRecord().isEnd()) {
    const std::string_view text = Entry::text(area);
    if (Entry::group(area) == V::kOrphanKey) {
      const ConfigRecord record(text);
      if (record.hasTag(tag::kProHeader)) {
        ++totals.prosDeleted;
        showNamedLine(console, "                          DELETED ORPHAN PRO ",
                      Name(record.name()), 4);
        console.showLine("  ");
      }
      ++totals.recordsDeleted;
      continue;
    }
    output.writeRecordPadded(text, Entry::kMaxText);
    ++totals.recordsOut;
  }
  output.closeFile();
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

template void startResequencing<NameKey>(SortFile&);
template void startResequencing<NumberKey>(SortFile&);
template void releaseRecords<NameKey>(Run&, LineFile&, ProStore&, SortFile&);
template void releaseRecords<NumberKey>(Run&, LineFile&, ProStore&, SortFile&);
template void writeRecords<NameKey>(Run&, LineFile&, SortFile&, Totals&);
template void writeRecords<NumberKey>(Run&, LineFile&, SortFile&, Totals&);

}  // namespace zim::reorg
