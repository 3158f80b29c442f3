// SPDX-License-Identifier: MIT
// runZimreexe: one whole run of ZIMREEXE, the data-item reorganizer, on
// the given platform. The run reads the configuration bound to DDIN,
// writes the reorganized configuration to DDOUT and ends through the
// platform's exit with the run's exit code, so it never returns.

#ifndef DATAREORG_PROGRAM_H_
#define DATAREORG_PROGRAM_H_

#include "common/platform.h"

namespace zim::datareorg {

[[noreturn]] void runZimreexe(Platform& platform);

}  // namespace zim::datareorg

#endif  // DATAREORG_PROGRAM_H_
