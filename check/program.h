// SPDX-License-Identifier: MIT
// runZimcheck: one whole run of ZIMCHECK on the given platform with the
// given arguments (the program's name left out). It checks each file named,
// or the one bound to UT-S-DDIN or DDIN, writes the diagnostics (or the PRO
// graph) to standard output and a summary per file to standard error, and
// ends through the platform's exit: 0 without errors, 1 with errors, 2
// for a bad option, a file that cannot be read or a standard output that
// cannot be written.

#ifndef CHECK_PROGRAM_H_
#define CHECK_PROGRAM_H_

#include <string>
#include <vector>

#include "common/platform.h"

namespace zim::check {

[[noreturn]] void runZimcheck(Platform& platform,
                              const std::vector<std::string>& arguments);

}  // namespace zim::check

#endif  // CHECK_PROGRAM_H_
