// SPDX-License-Identifier: MIT
// The destination check and the numbering walk, on the PRO store open for
// update.
//
// checkDestinations marks every initial PRO with the parentName "*INIT*  "
// and looks up every destination of every PRO, so that a name that is no
// PRO ends the run with the fatal "READ ERROR" before anything is
// numbered. It finds the PROs still to check by scans of the store in key
// order, guided by destsChecked and a ChangedFlag, and shows a
// "FINDING CHILDREN OF" line for each PRO that a scan finds.
//
// numberTree walks depth first from each initial PRO in table order and
// numbers the PROs it stands on with a destination still to take (PROs
// whose names begin with "ERROR" also when reached as a destination, from
// 90000 up). Its path is the chain of parentName fields and the nextDest
// counts in the store, so it holds one entry in memory whatever the depth,
// and each step costs at most two keyed reads and two rewrites. Every walk
// ends: a climb to the "*INIT*  " marker, or one longer than the number of
// PROs in the store, is the fatal "READ ERROR"; a number that 5 digits
// cannot tell apart from "00000" or from a number already given ends the
// run with "SEQUENCE NO OVERFLOW".
//
// The try forms return where a phase stopped instead of ending the run, so
// that a caller that only wants to know the outcome (the configuration
// checker) runs the very same phase.

#ifndef REORG_WALK_H_
#define REORG_WALK_H_

#include <string_view>

#include "common/name.h"
#include "common/run.h"
#include "reorg/initial_pro_table.h"
#include "reorg/pro_store.h"

namespace zim::reorg {

// How a phase ended: done (an empty errorText), or the ErrorText the run
// ends with and the PRO it was met on: the name looked up and not found,
// the PRO the walk could not climb back from, or the PRO whose number
// overflowed.
struct WalkEnd {
  std::string_view errorText;
  Name pro;

  bool done() const { return errorText.empty(); }
};

void checkDestinations(Run& run, ProStore& store,
                       const InitialProTable& initialPros);
WalkEnd tryCheckDestinations(Run& run, ProStore& store,
                             const InitialProTable& initialPros);

void numberTree(Run& run, ProStore& store,
                const InitialProTable& initialPros);
WalkEnd tryNumberTree(Run& run, ProStore& store,
                      const InitialProTable& initialPros);

}  // namespace zim::reorg

#endif  // REORG_WALK_H_
