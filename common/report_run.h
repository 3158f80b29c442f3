// SPDX-License-Identifier: MIT
// runReport: the whole run of a report program, on the given platform. It
// binds the configuration through UT-S-DDIN (or DDIN) with a record area
// of 1040 characters, opens it for input and reads it once into the
// program's one sort, whose work file is "ZIMREORG.TMP" and whose key is
// the whole fixed-length record; then the program's output side prints
// what the sort returns on the console. The configuration stays open
// while the report is printed. No status is tested on the way: every
// failure ends the run inside the library. The run sets no return code of
// its own, so it ends with exit code 0, or 99 after a fatal error; it
// never returns.

#ifndef COMMON_REPORT_RUN_H_
#define COMMON_REPORT_RUN_H_

#include <cstddef>
#include <string_view>

#include "common/console.h"
#include "common/line_file.h"
#include "common/name.h"
#include "common/platform.h"
#include "common/sort_file.h"

namespace zim {

struct ReportProgram {
  Name name;                  // the program's own name
  std::size_t recordLength;   // of every sort record, all of it the key
  // The input side: reads `config` to its end, releasing records.
  void (*collect)(LineFile& config, SortFile& sort);
  // The output side: returns every record and prints the report.
  void (*print)(SortFile& sort, Console& console);
};

[[noreturn]] void runReport(Platform& platform, const ReportProgram& program);

}  // namespace zim

#endif  // COMMON_REPORT_RUN_H_
