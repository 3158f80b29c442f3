// SPDX-License-Identifier: MIT
// loadStore: the load pass. It reads the configuration once and stores one
// ProEntry per PRO header with the PRO's unique destinations in the order
// of their first appearance, collects the initial PROs, counts the records
// and PRO headers, and shows a "READING PRO" line per header. It returns
// with the input and the store closed, or ends the run with return code 16
// when a PRO has more than 100 unique destinations.

#ifndef REORG_LOAD_H_
#define REORG_LOAD_H_

#include "common/line_file.h"
#include "common/run.h"
#include "reorg/initial_pro_table.h"
#include "reorg/pro_store.h"
#include "reorg/totals.h"

namespace zim::reorg {

inline constexpr std::uint16_t kLimitReturnCode = 16;

// `input` is open for input; `store` has just been created.
void loadStore(Run& run, LineFile& input, ProStore& store,
               InitialProTable& initialPros, Totals& totals);

}  // namespace zim::reorg

#endif  // REORG_LOAD_H_
