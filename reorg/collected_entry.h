// SPDX-License-Identifier: MIT
// CollectedEntry: the PRO entry under collection in the load pass, the PRO
// whose header was read last, with its unique destinations in the order of
// their first appearance. Before the first header there is none, and a
// destination that names the PRO itself is passed over. The load pass and
// the checker's prediction of it both collect through this one rule.

#ifndef REORG_COLLECTED_ENTRY_H_
#define REORG_COLLECTED_ENTRY_H_

#include "common/name.h"
#include "reorg/pro_entry.h"

namespace zim::reorg {

class CollectedEntry {
 public:
  void start(const Name& name) {
    entry_.startNew(name);
    active_ = true;
  }
  // kFull when the entry holds 100 other names already: the load's limit
  // failure (exit code 16). kKnown also for a destination passed over.
  ProEntry::AddResult add(const Name& name) {
    if (!active_ || name == entry_.proName()) {
      return ProEntry::AddResult::kKnown;
    }
    return entry_.addDestination(name);
  }
  bool active() const { return active_; }
  const ProEntry& entry() const { return entry_; }
  void finish() { active_ = false; }

 private:
  ProEntry entry_;
  bool active_ = false;
};

}  // namespace zim::reorg

#endif  // REORG_COLLECTED_ENTRY_H_
