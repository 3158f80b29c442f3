// SPDX-License-Identifier: MIT
// ZIMREEXE: the data-item reorganizer. It writes the configuration of DDIN
// to DDOUT with every data-item definition gathered into one block ahead
// of the PRO part, in ascending order of the data items' names, and shows
// how many data items it has read.

#include "datareorg/program.h"

#include <cstdint>

#include "common/line_file.h"
#include "common/run.h"
#include "common/sort_file.h"
#include "common/suite.h"
#include "datareorg/item_batch.h"
#include "datareorg/release_items.h"
#include "datareorg/write_items.h"

namespace zim::datareorg {

void runZimreexe(Platform& platform) {
  Run run(platform, suite::kZimreexe.view());
  LineFile input(run, Binding::environment(suite::kInputVariable),
                 kRecordArea);
  LineFile output(run, Binding::environment(suite::kOutputVariable),
                  kRecordArea);
  SortFile sort(run, suite::kSortWorkFile, kEntryMinLength, kEntryMaxLength);

  input.openFile(OpenMode::kInput);
  // The output is created before anything is read. A name that leads to
  // the input file itself is refused before it is truncated, or the run
  // would empty the configuration it is about to read.
  output.openOutputDistinctFrom(input);

  sort.startSort(0, ItemBatch::kGroupWidth);
  std::uint32_t itemCount = releaseItems(input, sort);
  sort.endInputPhase();
  writeItems(sort, output);
  sort.endSort();

  input.closeFile();
  output.closeFile();

  Console& console = run.console();
  console.showItem(".            REORGANIZED ", false);
  console.showCounter(itemCount, 5, false);
  console.showItem(" DATA ITEMS", true);
  run.stopRun();
}

}  // namespace zim::datareorg
