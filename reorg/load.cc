// SPDX-License-Identifier: MIT

#include "reorg/load.h"

#include "common/config_record.h"
#include "reorg/collected_entry.h"
#include "reorg/progress.h"

namespace zim::reorg {

namespace {

// The entry under collection, ending the run at the limit of unique
// destinations.
class Collector {
 public:
  explicit Collector(Run& run) : run_(run) {}

  bool active() const { return collected_.active(); }
  const ProEntry& entry() const { return collected_.entry(); }
  void start(const Name& proName) { collected_.start(proName); }

  // A destination record of the current PRO.
  void addDestination(const Name& name) {
    if (collected_.add(name) == ProEntry::AddResult::kFull) {
      showNamedLine(run_.console(), "MAX UNIQ. DESTINATIONS GT 100 FOR ",
                    collected_.entry().proName(), 0);
      run_.setReturnCode(kLimitReturnCode);
      run_.stopRun();
    }
  }

 private:
  Run& run_;
  CollectedEntry collected_;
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
