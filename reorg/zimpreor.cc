// SPDX-License-Identifier: MIT
// ZIMPREOR: the PRO reorganizer that orders the PRO groups in the order of
// the numbering walk.

#include "reorg/program.h"

namespace zim::reorg {

void runReorganizer(Platform& platform) {
  runReorganizer<NumberKey>(platform);
}

}  // namespace zim::reorg
