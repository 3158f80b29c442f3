// SPDX-License-Identifier: MIT
// SortFile: the sort facility. A program releases records of varying
// length on the input side and takes them back in ascending key order on
// the output side. The key is one run of bytes at a fixed offset, compared
// as unsigned bytes; records whose keys are equal come back in the order
// they were released (the sort is stable).
//
// Calling order: startSort; releaseRecord per record (or releaseRecords
// for many at once); endInputPhase; returnRecord until "10" (or fewer);
// endSort. A call out of that order ends the run with status "95".
// Records are held in memory while they fit the memory budget
// (SortBudget) and otherwise go through the work file, created in the
// current directory under the SortFile's literal name only when the first
// run is written, and deleted by endSort and before the report of any
// sort failure. The sort never holds more than its budget.
//
// Every failure ends the run with the fatal report and exit code 99:
// "BQ: Out of memory in SORT/MERGE", "BQ: SORT/MERGE capacity exceeded",
// "Error status " + status + " creating SORT/MERGE file",
// "BQ: Error writing SORT/MERGE file", and the file status of a work file
// that cannot be read back whole.

#ifndef COMMON_SORT_FILE_H_
#define COMMON_SORT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/file_control.h"
#include "common/sort_buffer.h"
#include "common/sort_engine.h"

namespace zim {

class SortFile : public FileControl {
 public:
  // `workName` is the literal name of the work file; records are
  // `minLength` to `maxLength` bytes. A ZIMSORT_MEMORY that is not a size
  // (see SortBudget) ends the run here.
  SortFile(Run& run, std::string_view workName, std::size_t minLength,
           std::size_t maxLength, CallSite site = CallSite::current());

  // The record area: releaseRecord takes from it, returnRecord fills it.
  char* area() { return area_.data(); }
  std::string_view record() const { return {area_.data(), lastLength_}; }

  // Ends the run with the fatal report "BQ: File status 94 on
  // ZIMSORT_MEMORY=" + the value when the setting is not a size; a program
  // that sorts late calls it at its start, so that such a run does nothing.
  static void checkMemorySetting(Run& run, CallSite site = CallSite::current());

  void startSort(std::size_t keyOffset, std::size_t keyLength,
                 CallSite site = CallSite::current());
  // Adds the first `length` bytes of the area (filled with blanks up to
  // the key span when shorter).
  void releaseRecord(std::size_t length, CallSite site = CallSite::current());
  // The same as releaseRecord for each of `count` records of `length`
  // bytes that lie one after the other from `records`, in that order: a
  // failure at one record ends the run as releaseRecord would there, with
  // the records before it added. The area is left as it was when `length`
  // covers the key span, and holds the last record's padded copy
  // otherwise.
  void releaseRecords(const char* records, std::size_t count,
                      std::size_t length,
                      CallSite site = CallSite::current());
  void endInputPhase(CallSite site = CallSite::current());
  // "00" and the next record in the area, or "10" when none is left.
  FileStatus returnRecord(CallSite site = CallSite::current());
  // The same, but the record is left where it lies as far as it can be:
  // the area holds its first bytes, at least up to the key's end when
  // the key lies in the first eight bytes, and recordFrom gives it. The
  // area and record() are undefined after it.
  FileStatus returnRecordInPlace(CallSite site = CallSite::current());
  // After returnRecordInPlace: the record's bytes from `from` on, which
  // stay until the next call of the sort.
  std::string_view recordFrom(std::size_t from);
  void endSort(CallSite site = CallSite::current());

  // The least budget with which a sort of records up to `maxLength` bytes
  // can start.
  static std::size_t minimumBudget(std::size_t maxLength) {
    return SortEngine::minimumBudget(maxLength);
  }

  // What the last sort did.
  using Statistics = SortStatistics;
  Statistics statistics() const { return statistics_; }

  void closeAtStop(const CallSite& site) override;

 private:
  enum class State { kIdle, kInput, kOutput };

  [[noreturn]] void failSort(std::string_view message, const CallSite& site);
  [[noreturn]] void failError(SortError error, const CallSite& site);
  void requireState(State state, const CallSite& site);
  // Notes the work file among the run's open files once the engine has
  // created it, then ends the run at `error`, if any.
  void afterAdd(bool wasSpilled, SortError error, const CallSite& site);
  // Adds the record of `length` bytes in the area, filled to the key's
  // span, as releaseRecord adds it.
  void addArea(std::size_t length, const CallSite& site);
  // The budget of this run; a malformed setting ends the run.
  static SortBudget readBudget(Run& run, const CallSite& site);

  std::string_view workName_;
  std::size_t minLength_;
  std::size_t maxLength_;
  SortBuffer area_;
  // The record of returnRecordInPlace: its head in the area, its tail.
  std::size_t headLength_ = 0;
  std::string_view tail_;
  State state_ = State::kIdle;
  Statistics statistics_;
  std::optional<SortEngine> engine_;
};

}  // namespace zim

#endif  // COMMON_SORT_FILE_H_
