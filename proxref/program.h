// runZimppath: one whole run of ZIMPPATH, the PRO cross reference, on the
// given platform. The run reads the configuration bound to DDIN, prints the
// report on standard output and ends through the platform's exit with the
// run's exit code, so it never returns.

#ifndef PROXREF_PROGRAM_H_
#define PROXREF_PROGRAM_H_

#include "common/platform.h"

namespace zim::proxref {

[[noreturn]] void runZimppath(Platform& platform);

}  // namespace zim::proxref

#endif  // PROXREF_PROGRAM_H_
