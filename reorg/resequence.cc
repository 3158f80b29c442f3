// SPDX-License-Identifier: MIT

#include "reorg/resequence.h"

#include <array>
#include <cstring>

#include "common/config_record.h"
#include "reorg/progress.h"

namespace zim::reorg {

template <Variant V>
void startResequencing(SortFile& sort) {
  sort.startSort(0, V::kKeyWidth);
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
  typename Entry::Batch batch(sort.area(), Entry::kMaxLength);
  std::array<char, V::kKeyWidth> currentKey;
  std::memcpy(currentKey.data(), V::kHeaderKey.data(), currentKey.size());
  // Under the OrphanKey the lines are deleted: a PRO header is shown on
  // the console, every other line only counted, so it goes to the sort as
  // an empty line.
  bool orphan = false;
  ProEntry entry;
  const auto release = [&] {
    if (batch.empty()) return;
    sort.releaseRecord(batch.length());
    batch.clear();
  };
  while (!input.readNext().isEnd()) {
    ConfigRecord record(input.area());
    if (record.hasTag(tag::kProHeader)) {
      // The lines before the header are in the sort before the PRO is
      // looked up, as they would be one by one.
      release();
      const Name name(record.name());
      showNamedLine(run.console(), "\x1b[1A  RESEQUENCING PRO ", name, 22);
      store.readEntry(name, entry);
      V::putKey(entry, currentKey.data());
      orphan = std::string_view(currentKey.data(), currentKey.size()) ==
               V::kOrphanKey;
    } else if (startsTrailer(record)) {
      release();
      std::memcpy(currentKey.data(), V::kTrailerKey.data(),
                  currentKey.size());
      orphan = false;
    }
    std::string_view line = input.record();
    if (orphan && !record.hasTag(tag::kProHeader)) line = line.substr(0, 0);
    if (!batch.empty() && !batch.takes(line.size())) release();
    if (batch.empty()) batch.start(currentKey.data());
    batch.add(line);
  }
  release();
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
  while (!sort.returnRecordInPlace().isEnd()) {
    // The key is in the area; the lines are read where the sort holds them.
    const std::string_view key(sort.area(), V::kKeyWidth);
    const std::string_view batch = sort.recordFrom(V::kKeyWidth);
    typename Entry::Batch::Reader lines(batch);
    std::string_view text;
    if (key != V::kOrphanKey) {
      while (lines.next(text)) {
        output.writeRecordPadded(text, Entry::kMaxText);
        ++totals.recordsOut;
      }
      continue;
    }
    while (lines.next(text)) {
      // Only the headers are kept whole, the other lines as empty ones.
      // The name of a header shorter than 16 characters is padded with
      // blanks, as in the area it was read into.
      char padded[16];
      if (text.size() < sizeof padded) {
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, text.data(), text.size());
        text = {padded, sizeof padded};
      }
      const ConfigRecord record(text);
      if (record.hasTag(tag::kProHeader)) {
        ++totals.prosDeleted;
        showNamedLine(console, "                          DELETED ORPHAN PRO ",
                      Name(record.name()), 4);
        console.showLine("  ");
      }
      ++totals.recordsDeleted;
    }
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
