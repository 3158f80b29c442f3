// ZIMXREXE: the data-item cross reference. Reads the configuration once,
// releases a reference record for every definition of a data item and
// every use of one, and prints the sorted records as the "DATAITEM CROSS
// REFERENCE" on standard output.

#include "dataxref/program.h"

#include "common/report_run.h"
#include "common/suite.h"
#include "dataxref/collect.h"
#include "dataxref/report.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

const ProgramUsage kUsage = reportUsage(
    "ZIMXREXE",
    "Prints the data-item cross reference of a configuration: for every data\n"
    "item, the PROs, data items and database records that use it.\n");

void runZimxrexe(Platform& platform) {
  runReport(platform, {suite::kZimxrexe, kXrefLength, &collectReferences,
                       &printReport});
}

}  // namespace zim::dataxref
