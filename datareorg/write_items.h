// writeItems: the output side of the data-item reorganizer's sort. It
// takes every ItemEntry back in key order and writes its text as one line
// of the output, except that of every run of consecutive lines tagged
// "SEEONE? " or "ENTODN: " (in any mix) only the first two are written;
// a line with any other tag ends the run.

#ifndef DATAREORG_WRITE_ITEMS_H_
#define DATAREORG_WRITE_ITEMS_H_

#include <string_view>

#include "common/line_file.h"
#include "common/platform.h"
#include "common/sort_file.h"

namespace zim::datareorg {

// Each line is written as its text padded with blanks to the whole record
// area. Where the output drops trailing blanks (formats "t" and "n") that
// is the text as it stands, so the padding is only made when
// `keepsTrailingBlanks` (format "u").
void writeItems(SortFile& sort, LineFile& output, bool keepsTrailingBlanks);

// Whether the file that the environment name `variable` binds keeps the
// trailing blanks of its lines (format "u"). Called once the output is
// open, so its name is known to be good.
bool bindsKeepingBlanks(Platform& platform, std::string_view variable);

}  // namespace zim::datareorg

#endif  // DATAREORG_WRITE_ITEMS_H_
