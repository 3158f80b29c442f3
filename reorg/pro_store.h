// SPDX-License-Identifier: MIT
// ProStore: the keyed work file "ZIMPREOR.$T1" that holds one ProEntry
// per PRO, keyed by the PRO's name. The load pass creates and fills it; the
// destination check and the numbering walk read and rewrite it; the
// resequencing pass reads it and deletes the file. The run holds the file
// from its creation to its deletion: a second run in the same directory is
// refused at its creation with "91" (see KeyedFile).
//
// Every operation costs O(log n) in the number of PROs and never scans the
// file. readEntry and rewriteEntry treat a name that is not stored as the
// run's fatal "READ ERROR"; every other failure ends the run inside the
// file facility. Each operation takes the caller's site, so that a fatal
// report of the library names the phase's own call.

#ifndef REORG_PRO_STORE_H_
#define REORG_PRO_STORE_H_

#include <cstdint>

#include "common/keyed_file.h"
#include "common/run.h"
#include "reorg/pro_entry.h"

namespace zim::reorg {

class ProStore {
 public:
  explicit ProStore(Run& run);

  // A new, empty store.
  void create(CallSite site = CallSite::current());
  // Stores `entry` under its proName; false (and nothing stored) when that
  // name is stored already.
  bool add(const ProEntry& entry, CallSite site = CallSite::current());
  void close(CallSite site = CallSite::current());
  // Opens for reading and rewriting; reading next starts at the lowest key.
  void openForUpdate(CallSite site = CallSite::current());

  // The entry of the PRO `name` into `entry`; reading next then goes on
  // after it. A name not stored is fatal.
  void readEntry(const Name& name, ProEntry& entry,
                 CallSite site = CallSite::current());
  // The same, but false when the name is not stored.
  bool findEntry(const Name& name, ProEntry& entry,
                 CallSite site = CallSite::current());
  // Whether the PRO `name` is stored, with the position of findEntry;
  // `scratch` may or may not get its entry.
  bool hasEntry(const Name& name, ProEntry& scratch,
                CallSite site = CallSite::current());
  // The entry with the next higher key into `entry`; false at the end.
  bool readNext(ProEntry& entry, CallSite site = CallSite::current());
  // Replaces the stored entry of `entry`'s proName; not stored is fatal.
  void rewriteEntry(const ProEntry& entry,
                    CallSite site = CallSite::current());
  // Closed: removes the file by name and lets it go; the outcome is not
  // looked at.
  void deleteFile();

  // The PROs added since the store was created.
  std::uint32_t size() const { return size_; }
  // The bytes from the start of the file that the store never reads back
  // while it holds the file (KeyedFile::cachedBytes).
  std::int64_t cachedBytes() const { return file_.cachedBytes(); }

 private:
  Run& run_;
  KeyedFile file_;
  std::uint32_t size_ = 0;
};

}  // namespace zim::reorg

#endif  // REORG_PRO_STORE_H_
