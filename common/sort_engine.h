// SPDX-License-Identifier: MIT
// SortEngine: everything one sort owns between startSort and endSort, and
// the way its records go. Records stay in the store (a SortStore) while it
// has room. Each time it is full, the records held are ordered and written
// as one run of the work file (the first time creates it), and the store
// takes the next records in the same memory; so every run but the last
// holds a whole budget of records, and a work file of 4096 blocks of a
// 64th of the budget holds about 60 runs, few enough for one merge. At
// the end of the input either the store is ordered and read back, or the
// last run is written and the runs are merged down until one final merge
// gives the records in key order.
//
// The engine knows how many records it was given; if the work file gives
// back another number (a file changed under the sort), the end of the
// output is a read error. Failures come back as SortError; the SortFile
// turns them into the fatal report of the run.

#ifndef COMMON_SORT_ENGINE_H_
#define COMMON_SORT_ENGINE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/file_status.h"
#include "common/platform.h"
#include "common/sort_budget.h"
#include "common/sort_buffer.h"
#include "common/sort_compact_store.h"
#include "common/sort_key.h"
#include "common/sort_merge.h"
#include "common/sort_record_store.h"
#include "common/sort_run.h"
#include "common/sort_store.h"
#include "common/sort_work_file.h"

namespace zim {

// What a sort did: the runs it wrote to the work file and the merges it
// needed before the final one.
struct SortStatistics {
  std::size_t runs = 0;
  std::size_t merges = 0;
};

class SortEngine {
 public:
  // Records up to `maxLength` bytes, held within `budget`; the work file,
  // when one is needed, is `workName` in the current directory.
  SortEngine(Platform& platform, std::string_view workName,
             const SortKey& key, std::size_t maxLength, SortBudget budget);
  SortEngine(const SortEngine&) = delete;
  SortEngine& operator=(const SortEngine&) = delete;

  // The least budget with which a sort of records up to `maxLength` bytes
  // can start: its control data, one work-file buffer and three merge
  // buffers.
  static std::size_t minimumBudget(std::size_t maxLength);

  // Takes the sort's own buffers; kNoMemory when the budget or the
  // machine cannot give them.
  SortError start();
  SortError add(const char* record, std::uint16_t length);
  // add for each of `count` records of `length` bytes one after the other
  // from `records`, in order, until one fails or the first spill (the
  // record that creates the work file is the last one taken); `*added`
  // counts the records taken, the one that failed among them.
  SortError addRecords(const char* records, std::size_t count,
                       std::uint16_t length, std::size_t* added);
  SortError endInput();
  // The next record in key order, in the engine or in `scratch` (room for
  // the longest record); an empty view with a null data pointer when none
  // is left.
  SortError next(std::string_view* record, char* scratch);
  // The same in pieces (see SortStore::readPieces): the head in `scratch`
  // and the tail in the engine; a head with a null data pointer when none
  // is left.
  SortError nextPieces(SortStore::Pieces* record, char* scratch);

  const SortKey& key() const { return key_; }
  // Whether the work file has been created (the sort spilled).
  bool spilled() const { return phase_ != Phase::kMemory &&
                                phase_ != Phase::kFromMemory; }
  // The status of the failed creation after kCreate, of the failed read
  // after kRead.
  FileStatus createStatus() const { return createStatus_; }
  FileStatus readStatus() const { return workFile_.readStatus(); }
  SortStatistics statistics() const { return statistics_; }

  // Closes the work file, if any, and removes it.
  void removeWorkFile() { workFile_.remove(); }
  // Closes the work file, if any, and leaves it on disk.
  void closeWorkFile() { workFile_.close(); }

 private:
  enum class Phase { kMemory, kSpilling, kFromMemory, kMerging };

  // `budget` with the engine's own buffers set aside.
  static SortBudget shareOut(SortBudget budget, std::size_t maxLength);
  // add for a record that the store has just refused.
  SortError addRefused(const char* record, std::uint16_t length);
  SortError writeRun();
  SortError mergeDown();
  // What the final merge gave back differs from what was released.
  SortError checkCount() const;

  std::string_view workName_;
  SortKey key_;
  std::size_t maxLength_;
  SortBudget budget_;
  Phase phase_ = Phase::kMemory;
  std::uint64_t released_ = 0;
  std::uint64_t returned_ = 0;
  std::size_t nextEntry_ = 0;
  std::size_t spillRoom_ = 0;  // the most the store got: room to merge in
  FileStatus createStatus_;
  SortStatistics statistics_;
  SortWorkFile workFile_;
  SortBuffer writerBuffer_;
  RunWriter writer_;
  RecordStore records_;
  CompactStore compact_;
  SortStore* store_;
  SortBuffer scratch_;  // a record read from the store for a run
  RunMerger merger_;
  SortBuffer mergeBuffers_;
  std::size_t runCount_ = 0;
  // Runs in the order they were formed; every run takes at least one
  // block, so there are never more runs than blocks.
  SortRun runs_[SortWorkFile::kMaxBlocks];
};

}  // namespace zim

#endif  // COMMON_SORT_ENGINE_H_
