// collectPaths: the input side of the PRO cross reference's sort. It reads
// the configuration once, to its end, and releases one PathRecord for each
// PRO header (numbered in input order, the count wrapping after 9999), each
// destination (led to from the last PRO header before it, or from a blank
// name before any header), each initial PRO ("**INIT**") and each primary
// PRO ("**PRIM**"). A record whose FROM-PRO is its TO-PRO is led to from
// "*ITSELF*". Every other record is skipped.

#ifndef PROXREF_COLLECT_PATHS_H_
#define PROXREF_COLLECT_PATHS_H_

#include "common/line_file.h"
#include "common/sort_file.h"

namespace zim::proxref {

void collectPaths(LineFile& input, SortFile& sort);

}  // namespace zim::proxref

#endif  // PROXREF_COLLECT_PATHS_H_
