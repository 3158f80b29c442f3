// SPDX-License-Identifier: MIT

#include "common/sort_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zim {

SortFile::SortFile(Run& run, std::string_view workName, std::size_t minLength,
                   std::size_t maxLength, CallSite site)
    : FileControl(run, FileKind::kSortFile, Binding::literal(workName)),
      workName_(workName),
      minLength_(minLength),
      maxLength_(maxLength) {
  // The larger of the two lengths is taken because returnRecord pads up to minLength_, so the area
  // has to hold that much even when maxLength is smaller.
  std::size_t size = std::max(minLength, maxLength);
  if (!area_.resize(size)) failError(SortError::kNoMemory, site);
  std::memset(area_.data(), ' ', size);
  checkMemorySetting(run, site);
}

// The budget itself is dropped; readBudget is called only because it ends the run on a malformed
// setting.
void SortFile::checkMemorySetting(Run& run, CallSite site) {
  readBudget(run, site);
}

SortBudget SortFile::readBudget(Run& run, const CallSite& site) {
  std::string value;
  std::optional<SortBudget> budget = SortBudget::forRun(run.platform(), &value);
  if (budget) return *budget;
  // The value as it was given, but for bytes that would break the
  // report's lines.
  std::string message = "BQ: File status 94 on ";
  message += SortBudget::kSetting;
  message += '=';
  for (char c : value) message += (c >= ' ' && c <= '~') ? c : '?';
  run.abortRun(message, site);
}

// The cleanup comes first because abortRun does not come back. The engine is absent when the
// constructor fails, hence the test.
void SortFile::failSort(std::string_view message, const CallSite& site) {
  if (engine_) engine_->removeWorkFile();
  markClosed();
  run_.abortRun(message, site);
}

// No case falls into the next, since failSort never returns. The create and read cases use engine_
// untested, so those errors may only come from a running engine.
void SortFile::failError(SortError error, const CallSite& site) {
  switch (error) {
    case SortError::kNoMemory:
      failSort("BQ: Out of memory in SORT/MERGE", site);
    case SortError::kCapacity:
      failSort("BQ: SORT/MERGE capacity exceeded", site);
    case SortError::kCreate: {
      std::string message = "Error status ";
      message += engine_->createStatus().text();
      message += " creating SORT/MERGE file";
      failSort(message, site);
    }
    case SortError::kRead: {
      FileStatus status = engine_->readStatus();
      engine_->removeWorkFile();
      markClosed();
      fail(status, site);
    }
    case SortError::kWrite:
    case SortError::kNone:
      break;
  }
  failSort("BQ: Error writing SORT/MERGE file", site);
}

void SortFile::requireState(State state, const CallSite& site) {
  if (state_ != state) fail(FileStatus::wrongMode(), site);
}

void SortFile::startSort(std::size_t keyOffset, std::size_t keyLength,
                         CallSite site) {
  requireState(State::kIdle, site);
  // The key must be non-empty and end within the longest record: offset 4 and length 13 need a
  // maxLength_ of at least 17. The 0xFFFF limit exists because record lengths are passed on as
  // 16-bit values.
  if (keyLength == 0 || keyOffset + keyLength > maxLength_ ||
      maxLength_ > 0xFFFF) {
    fail(FileStatus::wrongMode(), site);
  }
  engine_.emplace(run_.platform(), workName_, SortKey(keyOffset, keyLength),
                  maxLength_, readBudget(run_, site));
  if (SortError e = engine_->start(); e != SortError::kNone) {
    failError(e, site);
  }
  state_ = State::kInput;
  statistics_ = Statistics{};
  finish(FileStatus::ok(), site);
}

void SortFile::releaseRecord(std::size_t length, CallSite site) {
  requireState(State::kInput, site);
  if (length > maxLength_) fail(FileStatus::wrongMode(), site);
  addArea(length, site);
  finish(FileStatus::ok(), site);
}

// With a span of 21 and a length of 3, bytes 3 to 20 become blanks and 21 bytes are added, so the
// whole key lies inside the stored record. startSort has made sure that the span fits the area.
void SortFile::addArea(std::size_t length, const CallSite& site) {
  const std::size_t span = engine_->key().span();
  if (length < span) {
    std::memset(area_.data() + length, ' ', span - length);
    length = span;
  }
  // Read in a statement of its own: as an argument beside add() it could be evaluated after the
  // spill, and afterAdd would miss the change.
  const bool spilled = engine_->spilled();
  afterAdd(spilled,
           engine_->add(area_.data(), static_cast<std::uint16_t>(length)),
           site);
}

void SortFile::releaseRecords(const char* records, std::size_t count,
                              std::size_t length, CallSite site) {
  // This precedes the state check, so an empty batch is accepted in any state and leaves the file
  // status alone.
  if (count == 0) return;
  requireState(State::kInput, site);
  if (length > maxLength_) fail(FileStatus::wrongMode(), site);
  const std::size_t span = engine_->key().span();
  if (length < span) {
    // Each record is filled to the span in the area, as releaseRecord
    // fills it.
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(area_.data(), records + i * length, length);
      addArea(length, site);
    }
  } else {
    // The engine stops after the record that makes it spill, so that the
    // work file is noted open at that record.
    const auto stored = static_cast<std::uint16_t>(length);
    while (count != 0) {
      const bool spilled = engine_->spilled();
      std::size_t added = 0;
      SortError e = engine_->addRecords(records, count, stored, &added);
      afterAdd(spilled, e, site);
      // If 3 of 5 records were added, the next round starts 3 * length bytes further on with 2
      // left. The loop relies on progress in every round that reports no error.
      records += added * length;
      count -= added;
    }
  }
  finish(FileStatus::ok(), site);
}

void SortFile::afterAdd(bool wasSpilled, SortError error,
                        const CallSite& site) {
  // Marking the file open comes before the error check, so a failure in the very add that spilled
  // still finds it open and closes it.
  if (!wasSpilled && engine_->spilled()) {
    // The work file is now one of the run's open files.
    if (boundName_.empty()) boundName_ = workName_;
    markOpen(OpenMode::kOutput, site);
  }
  if (error != SortError::kNone) failError(error, site);
}

void SortFile::endInputPhase(CallSite site) {
  requireState(State::kInput, site);
  SortError e = engine_->endInput();
  // Copied before the error check and kept outside the engine, so the figures outlast endSort,
  // which destroys the engine.
  statistics_ = engine_->statistics();
  if (e != SortError::kNone) failError(e, site);
  state_ = State::kOutput;
  finish(FileStatus::ok(), site);
}

FileStatus SortFile::returnRecord(CallSite site) {
  requireState(State::kOutput, site);
  std::string_view record;
  SortError e = engine_->next(&record, area_.data());
  if (e != SortError::kNone) failError(e, site);
  // A null pointer, not a zero size, marks the end. The state stays kOutput, so further calls
  // report the end again.
  if (record.data() == nullptr) return finish(FileStatus::endOfData(), site);
  // The engine may have built the record in the area itself, and memcpy must not be given
  // overlapping ranges.
  if (record.data() != area_.data()) {
    std::memcpy(area_.data(), record.data(), record.size());
  }
  std::uint16_t length = static_cast<std::uint16_t>(record.size());
  // With minLength_ 34 and a record of 22 bytes, bytes 22 to 33 are blanked, while lastLength_
  // stays 22.
  if (length < minLength_) {
    std::memset(area_.data() + length, ' ', minLength_ - length);
  }
  lastLength_ = length;
  return finish(FileStatus::ok(), site);
}

FileStatus SortFile::returnRecordInPlace(CallSite site) {
  requireState(State::kOutput, site);
  SortStore::Pieces pieces;
  SortError e = engine_->nextPieces(&pieces, area_.data());
  if (e != SortError::kNone) failError(e, site);
  if (pieces.head.data() == nullptr) {
    return finish(FileStatus::endOfData(), site);
  }
  if (pieces.head.data() != area_.data()) {
    std::memcpy(area_.data(), pieces.head.data(), pieces.head.size());
  }
  headLength_ = pieces.head.size();
  // The tail is only a view of bytes held elsewhere, and unlike returnRecord nothing is padded to
  // minLength_.
  tail_ = pieces.tail;
  lastLength_ = static_cast<std::uint16_t>(headLength_ + tail_.size());
  return finish(FileStatus::ok(), site);
}

// Take a head of 8 bytes and a tail of 13. From 10, the last 11 bytes come straight from the tail.
// From 3, the tail is first joined to the head, which grows to 21, and 18 bytes are returned;
// later calls then read the area alone.
std::string_view SortFile::recordFrom(std::size_t from) {
  if (from >= headLength_) {
    const std::size_t inTail = from - headLength_;
    return inTail < tail_.size() ? tail_.substr(inTail) : std::string_view();
  }
  if (!tail_.empty()) {
    // The record is wanted from within its head: whole, in the area.
    std::memcpy(area_.data() + headLength_, tail_.data(), tail_.size());
    headLength_ += tail_.size();
    tail_ = {};
  }
  return {area_.data() + from, headLength_ - from};
}

// Allowed before the last record has been returned. Going back to kIdle lets startSort begin
// another sort on the same object.
void SortFile::endSort(CallSite site) {
  requireState(State::kOutput, site);
  engine_->removeWorkFile();
  markClosed();
  engine_.reset();
  state_ = State::kIdle;
  finish(FileStatus::ok(), site);
}

void SortFile::closeAtStop(const CallSite&) {
  if (engine_) engine_->closeWorkFile();
  markClosed();
}

}  // namespace zim
