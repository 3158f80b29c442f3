// ZIMPPATH: the PRO cross reference. It reads the configuration once,
// sorts one PathRecord per PRO header, destination, initial PRO and
// primary PRO, and prints for every PRO the PROs that lead to it.

#include "proxref/program.h"

#include "common/report_run.h"
#include "common/suite.h"
#include "proxref/path_printer.h"
#include "proxref/path_record.h"

namespace zim::proxref {

const ProgramUsage kUsage = reportUsage(
    "ZIMPPATH",
    "Prints the PRO cross reference of a configuration: for every PRO, the\n"
    "PROs that lead to it.\n");

void runZimppath(Platform& platform) {
  runReport(platform, {suite::kZimppath, kPathRecordLength, &collectPaths,
                       &printPaths});
}

}  // namespace zim::proxref
