// runZimxrexe: one whole run of ZIMXREXE, the data-item cross reference,
// on the given platform. The run reads the configuration bound to DDIN,
// prints the report on standard output and ends through the platform's
// exit with the run's exit code, so it never returns.

#ifndef DATAXREF_PROGRAM_H_
#define DATAXREF_PROGRAM_H_

#include "common/platform.h"
#include "common/usage.h"

namespace zim::dataxref {

// What --help says of the program.
extern const ProgramUsage kUsage;

[[noreturn]] void runZimxrexe(Platform& platform);

}  // namespace zim::dataxref

#endif  // DATAXREF_PROGRAM_H_
