// SPDX-License-Identifier: MIT
// ZIMAREOR: the PRO reorganizer that orders the PRO groups by name.

#include "reorg/program.h"

namespace zim::reorg {

void runReorganizer(Platform& platform) {
  runReorganizer<NameKey>(platform);
}

}  // namespace zim::reorg
