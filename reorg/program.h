// SPDX-License-Identifier: MIT
// The PRO reorganizer's run. runReorganizer<V> is one whole run in the
// variant V (NameKey for ZIMAREOR, NumberKey for ZIMPREOR, see variant.h)
// on the given platform: it reads the configuration bound to DDIN, writes
// the reorganized configuration to DDOUT and ends through the platform's
// exit with the run's exit code, so it never returns.
//
// runReorganizer(platform) is the run of the program being linked: each
// program's library defines it once, naming its variant (zimareor.cc,
// zimpreor.cc).

#ifndef REORG_PROGRAM_H_
#define REORG_PROGRAM_H_

#include "common/platform.h"
#include "reorg/variant.h"

namespace zim::reorg {

template <Variant V>
[[noreturn]] void runReorganizer(Platform& platform);

[[noreturn]] void runReorganizer(Platform& platform);

}  // namespace zim::reorg

#endif  // REORG_PROGRAM_H_
