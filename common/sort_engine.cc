// SPDX-License-Identifier: MIT

#include "common/sort_engine.h"

#include <algorithm>
#include <string>

namespace zim {

namespace {

constexpr std::size_t kMinMergeWays = 3;

}  // namespace

SortBudget SortEngine::shareOut(SortBudget budget, std::size_t maxLength) {
  budget.reserveOwnBuffers(
      sizeof(SortEngine) +
      SortWorkFile::blockSizeFor(maxLength, budget.total()));
  return budget;
}

SortEngine::SortEngine(Platform& platform, std::string_view workName,
                       const SortKey& key, std::size_t maxLength,
                       SortBudget budget)
    : workName_(workName),
      key_(key),
      maxLength_(maxLength),
      budget_(shareOut(budget, maxLength)),
      workFile_(platform,
                SortWorkFile::blockSizeFor(maxLength, budget.total())),
      writer_(workFile_),
      records_(key, budget_.forRecords(), &platform),
      compact_(key.span(), budget_.forRecords(), &platform),
      store_(CompactStore::fits(key, maxLength)
                 ? static_cast<SortStore*>(&compact_)
                 : &records_),
      merger_(key) {}

std::size_t SortEngine::minimumBudget(std::size_t maxLength) {
  return sizeof(SortEngine) +
         (1 + kMinMergeWays) * SortWorkFile::leastBlockSize(maxLength);
}

SortError SortEngine::start() {
  if (budget_.total() < minimumBudget(maxLength_)) return SortError::kNoMemory;
  return writer_.reserve() ? SortError::kNone : SortError::kNoMemory;
}

SortError SortEngine::add(const char* record, std::uint16_t length) {
  ++released_;
  if (store_->add(record, length)) return SortError::kNone;
  return addRefused(record, length);
}

SortError SortEngine::addRecords(const char* records, std::size_t count,
                                 std::uint16_t length, std::size_t* added) {
  std::size_t taken = 0;
  while (taken < count) {
    const std::size_t stored =
        store_->addRecords(records + taken * length, count - taken, length);
    released_ += stored;
    taken += stored;
    if (taken == count) break;
    const bool inMemory = phase_ == Phase::kMemory;
    ++released_;
    SortError e = addRefused(records + taken * length, length);
    ++taken;
    if (e != SortError::kNone || inMemory) {
      *added = taken;
      return e;
    }
  }
  *added = taken;
  return SortError::kNone;
}

SortError SortEngine::addRefused(const char* record, std::uint16_t length) {
  if (phase_ == Phase::kMemory) {
    // The first time the store is full: the work file is created.
    createStatus_ = workFile_.create(std::string(workName_));
    if (!createStatus_.isOk()) return SortError::kCreate;
    phase_ = Phase::kSpilling;
    if (!scratch_.resize(maxLength_)) return SortError::kNoMemory;
  }
  if (SortError e = writeRun(); e != SortError::kNone) return e;
  return store_->add(record, length) ? SortError::kNone : SortError::kNoMemory;
}

// The records of the store, in order, become the next run of the work
// file, and the store is emptied for the next ones with the memory it has.
SortError SortEngine::writeRun() {
  store_->order();
  for (std::size_t i = 0; i < store_->size(); ++i) {
    std::string_view record = store_->read(i, scratch_.data());
    SortError e = writer_.add(record.data(),
                              static_cast<std::uint16_t>(record.size()));
    if (e != SortError::kNone) return e;
  }
  SortRun run;
  if (SortError e = writer_.finish(&run); e != SortError::kNone) return e;
  // The merge later works in what the store really got (the machine may
  // give less than the budget).
  spillRoom_ = std::max(spillRoom_, store_->bytesUsed());
  store_->dropRecords();
  if (run.first == SortWorkFile::kNoBlock) return SortError::kNone;
  if (runCount_ == SortWorkFile::kMaxBlocks) return SortError::kCapacity;
  runs_[runCount_++] = run;
  return SortError::kNone;
}

SortError SortEngine::endInput() {
  if (phase_ == Phase::kMemory) {
    store_->order();
    phase_ = Phase::kFromMemory;
    return SortError::kNone;
  }
  if (SortError e = writeRun(); e != SortError::kNone) return e;
  store_->clear();
  scratch_.release();
  statistics_.runs = runCount_;
  phase_ = Phase::kMerging;
  return mergeDown();
}

// Merges runs until no more are left than merge buffers, then opens the
// final merge that the output side reads. Each step merges consecutive
// runs into one in their place, and only as many as needed, so that most
// records pass through the work file once more at most.
SortError SortEngine::mergeDown() {
  std::size_t blockSize = workFile_.blockSize();
  std::size_t ways = std::min({RunMerger::kMaxWays,
                               std::min(spillRoom_, budget_.forRecords()) /
                                   blockSize,
                               std::max(runCount_, kMinMergeWays)});
  ways = std::max(ways, kMinMergeWays);
  while (!mergeBuffers_.resize(ways * blockSize)) {
    if (ways == kMinMergeWays) return SortError::kNoMemory;
    ways = std::max(ways / 2, kMinMergeWays);
  }
  std::size_t position = 0;
  while (runCount_ > ways) {
    std::size_t group = std::min(ways, runCount_ - ways + 1);
    if (position + group > runCount_) position = 0;
    SortError e = merger_.open(workFile_, runs_ + position, group,
                               mergeBuffers_.data());
    while (e == SortError::kNone && !merger_.atEnd()) {
      e = writer_.add(merger_.record(), merger_.length());
      if (e == SortError::kNone) e = merger_.advance();
    }
    SortRun merged;
    if (e == SortError::kNone) e = writer_.finish(&merged);
    if (e != SortError::kNone) return e;
    runs_[position] = merged;
    std::copy(runs_ + position + group, runs_ + runCount_,
              runs_ + position + 1);
    runCount_ -= group - 1;
    ++position;
    ++statistics_.merges;
  }
  return merger_.open(workFile_, runs_, runCount_, mergeBuffers_.data());
}

SortError SortEngine::checkCount() const {
  return returned_ == released_ ? SortError::kNone : SortError::kRead;
}

SortError SortEngine::nextPieces(SortStore::Pieces* record, char* scratch) {
  if (phase_ == Phase::kFromMemory) {
    if (nextEntry_ == store_->size()) {
      *record = {};
      return SortError::kNone;
    }
    *record = store_->readPieces(nextEntry_++, scratch);
    return SortError::kNone;
  }
  record->tail = {};
  return next(&record->head, scratch);
}

SortError SortEngine::next(std::string_view* record, char* scratch) {
  if (phase_ == Phase::kFromMemory) {
    if (nextEntry_ == store_->size()) {
      *record = {};
      return SortError::kNone;
    }
    *record = store_->read(nextEntry_++, scratch);
    return SortError::kNone;
  }
  if (merger_.atEnd()) {
    *record = {};
    return checkCount();
  }
  *record = {merger_.record(), merger_.length()};
  ++returned_;
  // The record stays in its merge buffer until the next advance, which
  // the caller's copy has to come before: the scratch takes it now.
  std::copy(record->begin(), record->end(), scratch);
  *record = {scratch, record->size()};
  return merger_.advance();
}

}  // namespace zim
