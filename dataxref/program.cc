// ZIMXREXE: the data-item cross reference. Reads the configuration named
// by UT-S-DDIN (or DDIN) once, releases a reference record for every
// definition of a data item and every use of one, and prints the sorted
// records as the "DATAITEM CROSS REFERENCE" on standard output. It sets
// no return code of its own: the exit code is 0, or 99 after a fatal
// error of the library.

#include "dataxref/program.h"

#include "common/line_file.h"
#include "common/run.h"
#include "common/sort_file.h"
#include "dataxref/collect.h"
#include "dataxref/report.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

void runZimxrexe(Platform& platform) {
  Run run(platform, "ZIMXREXE", StandardOutput::kReport);
  LineFile config(run, Binding::environment("UT-S-DDIN"), 1040);
  SortFile sort(run, "ZIMREORG.TMP", kXrefLength, kXrefLength);

  config.openFile(OpenMode::kInput);
  sort.startSort(0, kXrefLength);
  collectReferences(config, sort);
  sort.endInputPhase();
  printReport(sort, run.console());
  sort.endSort();
  config.closeFile();
  run.stopRun();
}

}  // namespace zim::dataxref
