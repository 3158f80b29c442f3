// SPDX-License-Identifier: MIT

#include "reorg/load.h"

#include "common/config_record.h"
#include "reorg/progress.h"

namespace zim::reorg {

namespace {

// The entry under collection: the PRO whose header was read last.
class Collector {
 public:
  explicit Collector(Run& run) : run_(run) {}

  bool active() const { return active_; }
  const ProEntry& entry() const { return entry_; }

  void start(const Name& proName) {
    entry_.startNew(proName);
    active_ = true;
  }

  // A destination record of the current PRO. Before the first header, and
  // when it names the PRO itself, it is ignored.
  void addDestination(const Name& name) {
    if (!active_ || name == entry_.proName()) return;
    if (entry_.addDestination(name) == ProEntry::AddResult::kFull) {
      showNamedLine(run_.console(), "MAX UNIQ. DESTINATIONS GT 100 FOR ",
                    entry_.proName(), 0);
      run_.setReturnCode(kLimitReturnCode);
      run_.stopRun();
    }
  }

 private:
  Run& run_;
  ProEntry entry_;
  bool active_ = false;
};

}  // namespace

void loadStore(Run& run, LineFile& input, ProStore& store,
               InitialProTable& initialPros, Totals& totals) {
  Collector collector(run);
  // The pass looks at a record's tag and name alone.
  input.limitRecords(kTagLength + kNameLength);
  while (!input.readNext().isEnd()) {
    ++totals.recordsIn;
    ConfigRecord record(input.area());
    if (record.hasTag(tag::kDestination) ||
        record.hasTag(tag::kFurtherDestination)) {
      collector.addDestination(Name(record.name()));
    } else if (record.hasTag(tag::kInitialPro)) {
      if (!initialPros.append(Name(record.name()))) input.failNoMemory();
    } else if (record.hasTag(tag::kProHeader)) {
      const Name name(record.name());
      ++totals.prosIn;
      showNamedLine(run.console(), "\x1b[1A  READING PRO ", name, 6);
      // A PRO whose name is stored already is lost without a message.
      if (collector.active()) store.add(collector.entry());
      collector.start(name);
    }
  }
  if (collector.active()) store.add(collector.entry());
  input.closeFile();
  store.close();
}

}  // namespace zim::reorg
