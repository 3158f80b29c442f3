// runZimppath: one whole run of ZIMPPATH, the PRO cross reference, on the
// given platform. The run reads the configuration bound to DDIN, prints the
// report on standard output and ends through the platform's exit with the
// run's exit code, so it never returns.
//
// collectPaths: the input side of the run's sort. It reads the
// configuration once, to its end, and releases one PathRecord for each PRO
// header (numbered in input order, the count wrapping after 9999), each
// destination (led to from the last PRO header before it, or from a blank
// name before any header), each initial PRO ("**INIT**") and each primary
// PRO ("**PRIM**"). A record whose FROM-PRO is its TO-PRO is led to from
// "*ITSELF*". Every other record is skipped.

#ifndef PROXREF_PROGRAM_H_
#define PROXREF_PROGRAM_H_

#include "common/line_file.h"
#include "common/platform.h"
#include "common/usage.h"
#include "common/sort_file.h"

namespace zim::proxref {

// What --help says of the program.
extern const ProgramUsage kUsage;

[[noreturn]] void runZimppath(Platform& platform);

void collectPaths(LineFile& input, SortFile& sort);

}  // namespace zim::proxref

#endif  // PROXREF_PROGRAM_H_
