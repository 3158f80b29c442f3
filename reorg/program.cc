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

#ifndef ZIM_PROGRAM_NAME
#error "ZIM_PROGRAM_NAME must name the program being built"
#endif

namespace zim::reorg {

void runReorganizer(Platform& platform) {
  Run run(platform, ZIM_PROGRAM_NAME);
  LineFile input(run, Binding::environment(suite::kInputVariable),
                 suite::kReorganizerArea);
  LineFile output(run, Binding::environment(suite::kOutputVariable),
                  suite::kReorganizerArea);
  ProStore store(run);
  InitialProTable initialPros;
  Totals totals;

  input.openToReadTwice();
  store.create();
  run.console().showLine(" ");
  loadStore(run, input, store, initialPros, totals);

  store.openForUpdate();
  checkDestinations(run, store, initialPros);
  numberTree(run, store, initialPros);

  input.reopenFromStart();
  run.setReturnCode(0);
  SortFile sort(run, suite::kProSortWorkFile, Layout::kMinLength,
                Layout::kMaxLength);
  startResequencing(sort);
  releaseRecords(run, input, store, sort);
  sort.endInputPhase();
  writeRecords(run, output, sort, totals);
  sort.endSort();
  run.setReturnCode(0);
  run.stopRun();
}

}  // namespace zim::reorg
