// SPDX-License-Identifier: MIT

#include "common/report_run.h"

#include "common/binding.h"
#include "common/run.h"
#include "common/suite.h"

namespace zim {

// Passes records from the configuration through the sort to the console: collect must finish
// before endInputPhase, and print runs only after it.
void runReport(Platform& platform, const ReportProgram& program) {
  Run run(platform, program.name.view(), StandardOutput::kReport);
  LineFile config(run, Binding::environment(suite::kInputVariable),
                  suite::kReportArea);
  SortFile sort(run, suite::kSortWorkFile, program.recordLength,
                program.recordLength);

  config.openFile(OpenMode::kInput);
  sort.startSort(0, program.recordLength);
  program.collect(config, sort);
  sort.endInputPhase();
  program.print(sort, run.console());
  sort.endSort();
  config.closeFile();
  // Does not return, so the sort and the file are ended explicitly above.
  run.stopRun();
}

}  // namespace zim
