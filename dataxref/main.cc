// ZIMXREXE: the data-item cross reference. Reads the configuration named
// by UT-S-DDIN (or DDIN) once, releases a reference record for every
// definition of a data item and every use of one, and prints the sorted
// records as the "DATAITEM CROSS REFERENCE" on standard output. It sets
// no return code of its own: the exit code is 0, or 99 after a fatal
// error of the library.

#include "common/line_file.h"
#include "common/platform.h"
#include "common/run.h"
#include "common/sort_file.h"
#include "dataxref/collect.h"
#include "dataxref/report.h"
#include "dataxref/xref_record.h"

int main() {
  zim::PosixPlatform platform;
  zim::Run run(platform, "ZIMXREXE");
  zim::LineFile config(run, zim::Binding::environment("UT-S-DDIN"), 1040);
  zim::SortFile sort(run, "ZIMREORG.TMP", zim::dataxref::kXrefLength,
                     zim::dataxref::kXrefLength);

  config.openFile(zim::OpenMode::kInput);
  sort.startSort(0, zim::dataxref::kXrefLength);
  zim::dataxref::collectReferences(config, sort);
  sort.endInputPhase();
  zim::dataxref::printReport(sort, run.console());
  sort.endSort();
  config.closeFile();
  run.stopRun();
}
