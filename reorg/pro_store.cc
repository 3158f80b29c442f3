// SPDX-License-Identifier: MIT

#include "reorg/pro_store.h"

#include "common/suite.h"
#include "reorg/fatal_error.h"

namespace zim::reorg {

// Maps the store's operations onto one keyed file of 829-byte records. A lookup uses the caller's
// ProEntry as the record area, with the wanted name put in its key field first. An invalid key
// comes back as false from add, findEntry and hasEntry, but ends the run in readEntry and
// rewriteEntry.
ProStore::ProStore(Run& run)
    : run_(run),
      file_(run, Binding::literal(suite::kProStoreBinding), ProEntry::kSize, 0,
            ProEntry::kKeyLength) {}

void ProStore::create(CallSite site) {
  file_.openFile(OpenMode::kOutput, site);
  // openForUpdate leaves this count alone, so size() still holds after the load pass.
  size_ = 0;
}

bool ProStore::add(const ProEntry& entry, CallSite site) {
  if (file_.writeRecord(entry.data(), site).isInvalidKey()) return false;
  ++size_;
  return true;
}

void ProStore::close(CallSite site) { file_.closeFile(site); }

void ProStore::openForUpdate(CallSite site) {
  file_.openFile(OpenMode::kUpdate, site);
}

void ProStore::readEntry(const Name& name, ProEntry& entry,
                         CallSite site) {
  if (!findEntry(name, entry, site)) fatalError(run_, kReadError);
}

bool ProStore::findEntry(const Name& name, ProEntry& entry,
                         CallSite site) {
  // Overwrites the name in `entry` even when the lookup fails.
  entry.setKey(name);
  return !file_.readByKey(entry.data(), site).isInvalidKey();
}

bool ProStore::hasEntry(const Name& name, ProEntry& scratch,
                        CallSite site) {
  scratch.setKey(name);
  return !file_.findByKey(scratch.data(), site).isInvalidKey();
}

bool ProStore::readNext(ProEntry& entry, CallSite site) {
  return !file_.readNext(entry.data(), site).isEnd();
}

void ProStore::rewriteEntry(const ProEntry& entry, CallSite site) {
  // The entry's own proName selects the record replaced, so it must be unchanged since the read.
  if (file_.rewriteRecord(entry.data(), site).isInvalidKey()) {
    fatalError(run_, kReadError);
  }
}

void ProStore::deleteFile() {
  // By name while the run still holds the file, so that no other run's
  // store can be under the name; then the file is let go.
  zim::deleteFile(run_, suite::kProStoreFile);
  file_.release();
}

}  // namespace zim::reorg
