// SPDX-License-Identifier: MIT
// writeItems: the output side of the data-item reorganizer's sort. It
// takes every ItemBatch back in key order and writes the text of each of
// its lines as one line of the output, except that of every run of
// consecutive lines tagged "SEEONE? " or "ENTODN: " (in any mix) only the
// first two are written; a line with any other tag ends the run, and a
// run goes on from one batch into the next.

#ifndef DATAREORG_WRITE_ITEMS_H_
#define DATAREORG_WRITE_ITEMS_H_

#include "common/line_file.h"
#include "common/sort_file.h"

namespace zim::datareorg {

// Each line is written as its text padded with blanks to the whole record
// area.
void writeItems(SortFile& sort, LineFile& output);

}  // namespace zim::datareorg

#endif  // DATAREORG_WRITE_ITEMS_H_
