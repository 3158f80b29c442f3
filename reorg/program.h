// runReorganizer: one whole run of the PRO reorganizer on the given
// platform, in the variant this library is built as (ZIMAREOR or ZIMPREOR,
// see variant.h). The run reads the configuration bound to DDIN, writes
// the reorganized configuration to DDOUT and ends through the platform's
// exit with the run's exit code, so it never returns.

#ifndef REORG_PROGRAM_H_
#define REORG_PROGRAM_H_

#include "common/platform.h"

namespace zim::reorg {

[[noreturn]] void runReorganizer(Platform& platform);

}  // namespace zim::reorg

#endif  // REORG_PROGRAM_H_
