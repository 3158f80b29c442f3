#include "common/report_run.h"

#include "common/binding.h"
#include "common/run.h"

namespace zim {

void runReport(Platform& platform, const ReportProgram& program) {
  Run run(platform, program.name);
  LineFile config(run, Binding::environment("UT-S-DDIN"), 1040);
  SortFile sort(run, "ZIMREORG.TMP", program.recordLength,
                program.recordLength);

  config.openFile(OpenMode::kInput);
  sort.startSort(0, program.recordLength);
  program.collect(config, sort);
  sort.endInputPhase();
  program.print(sort, run.console());
  sort.endSort();
  config.closeFile();
  run.stopRun();
}

}  // namespace zim
