// SPDX-License-Identifier: MIT
// The PRO reorganizer, built twice: ZIMAREOR orders the PRO groups by PRO
// name, ZIMPREOR in the order of the numbering walk (see variant.h).
//
// The run: load the PRO store from DDIN, check every destination, number
// the PROs reachable from the initial PROs, then read DDIN again into one
// sort keyed by PRO group and write DDOUT without the orphan groups.

#include "reorg/program.h"

#include "common/line_file.h"
#include "common/run.h"
#include "common/sort_file.h"
#include "common/suite.h"
#include "reorg/initial_pro_table.h"
#include "reorg/load.h"
#include "reorg/pro_store.h"
#include "reorg/resequence.h"
#include "reorg/totals.h"
#include "reorg/walk.h"

namespace zim::reorg {

template <Variant V>
void runReorganizer(Platform& platform) {
  Run run(platform, V::kProgram.view());
  // A ZIMSORT_MEMORY that is no size ends the run before the load pass.
  SortFile::checkMemorySetting(run);
  LineFile input(run, Binding::environment(suite::kInputVariable),
                 suite::kReorganizerArea);
  LineFile output(run, Binding::environment(suite::kOutputVariable),
                  suite::kReorganizerArea);
  ProStore store(run);
  InitialProTable initialPros;
  Totals totals;

  input.openToReadTwice();
  // The reorganizers never change their input: a DDOUT that names the
  // input's file is refused now, before the input is read, and again just
  // before DDOUT is created, for a name that has come to lead there since.
  output.refuseNameOf(input);
  store.create();
  run.console().showLine(" ");
  loadStore(run, input, store, initialPros, totals);

  store.openForUpdate();
  checkDestinations(run, store, initialPros);
  numberTree(run, store, initialPros);

  input.reopenFromStart();
  SortFile sort(run, suite::kProSortWorkFile, SortEntry<V>::kMinLength,
                SortEntry<V>::kMaxLength);
  startResequencing<V>(sort);
  releaseRecords<V>(run, input, store, sort);
  sort.endInputPhase();
  output.refuseNameOf(input);
  writeRecords<V>(run, output, sort, totals);
  sort.endSort();
  // Deleting the store left its outcome in ReturnCode; a complete run
  // ends with 0 whatever that was.
  run.setReturnCode(0);
  run.stopRun();
}

template void runReorganizer<NameKey>(Platform&);
template void runReorganizer<NumberKey>(Platform&);

}  // namespace zim::reorg
