// SPDX-License-Identifier: MIT
// Reorganization: one run of the PRO reorganizer's own load, destination
// check and numbering walk, fed with the PROs and initial PROs that its
// load pass would read, on a PRO store in memory (StorePlatform). It tells
// what the run would meet: a PRO with more than 100 unique destinations, a
// name that is no PRO, where the walk stops, and the sequence number each
// PRO gets. The phases are the reorganizer's; only their input comes from
// the checker instead of a second reading of the file.

#ifndef CHECK_REORGANIZATION_H_
#define CHECK_REORGANIZATION_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "check/store_platform.h"
#include "common/run.h"
#include "reorg/collected_entry.h"
#include "reorg/initial_pro_table.h"
#include "reorg/pro_entry.h"
#include "reorg/pro_store.h"
#include "reorg/walk.h"

namespace zim::check {

using reorg::CollectedEntry;

class Reorganization {
 public:
  explicit Reorganization(Platform& platform);

  // The load, record by record: a PRO header, a destination of the PRO
  // under collection, an initial PRO.
  void startPro(const Name& name);
  // kFull when the PRO under collection already holds 100 other names:
  // the load's limit failure (exit code 16).
  reorg::ProEntry::AddResult addDestination(const Name& name);
  void addInitial(const Name& name) { initialPros_.append(name); }
  // Ends the load and opens the store for the phases after it.
  void endLoad();

  // After the load: whether `name` is a PRO of the store.
  bool isPro(const Name& name);
  bool hasInitials() const { return initialPros_.count() > 0; }

  // The destination check and the numbering walk.
  reorg::WalkEnd walk();
  // After a walk that is done: the sequence number of the PRO `name`, 0
  // for an orphan.
  std::uint32_t sequenceNo(const Name& name);

 private:
  void storeCollected();

  StorePlatform platform_;
  Run run_;
  reorg::ProStore store_;
  reorg::InitialProTable initialPros_;
  CollectedEntry collected_;
  reorg::ProEntry found_;
};

}  // namespace zim::check

#endif  // CHECK_REORGANIZATION_H_
