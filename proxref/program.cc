// ZIMPPATH: the PRO cross reference. It reads the configuration of DDIN
// once, sorts one PathRecord per PRO header, destination, initial PRO and
// primary PRO, and prints for every PRO the PROs that lead to it.

#include "proxref/program.h"

#include "common/line_file.h"
#include "common/run.h"
#include "common/sort_file.h"
#include "proxref/collect_paths.h"
#include "proxref/path_printer.h"
#include "proxref/path_record.h"

namespace zim::proxref {

void runZimppath(Platform& platform) {
  Run run(platform, "ZIMPPATH", StandardOutput::kReport);
  LineFile input(run, Binding::environment("UT-S-DDIN"), kRecordArea);
  SortFile sort(run, kWorkFile, kPathRecordLength, kPathRecordLength);

  input.openFile(OpenMode::kInput);
  sort.startSort(0, kPathRecordLength);
  collectPaths(input, sort);
  sort.endInputPhase();
  printPaths(sort, run.console());
  sort.endSort();
  input.closeFile();
  run.stopRun();
}

}  // namespace zim::proxref
