// SPDX-License-Identifier: MIT
// Totals: the six counts of a reorganizer run, shown at its end. The load
// pass counts what comes in, the output side what is deleted and written.

#ifndef REORG_TOTALS_H_
#define REORG_TOTALS_H_

#include <cstdint>

namespace zim::reorg {

struct Totals {
  std::uint32_t recordsIn = 0;
  std::uint32_t recordsDeleted = 0;
  std::uint32_t recordsOut = 0;
  std::uint32_t prosIn = 0;
  std::uint32_t prosDeleted = 0;
  std::uint32_t prosOut = 0;
};

}  // namespace zim::reorg

#endif  // REORG_TOTALS_H_
