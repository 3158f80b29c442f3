// SPDX-License-Identifier: MIT
#include "check/reorganization.h"

#include "common/decimal.h"

namespace zim::check {

Reorganization::Reorganization(Platform& platform)
    : platform_(platform), run_(platform_, "ZIMCHECK"), store_(run_) {
  store_.create();
}

void Reorganization::storeCollected() {
  // As in the load pass, an entry whose name is stored already is lost.
  if (collected_.active()) store_.add(collected_.entry());
}

void Reorganization::startPro(const Name& name) {
  storeCollected();
  collected_.start(name);
}

reorg::ProEntry::AddResult Reorganization::addDestination(const Name& name) {
  return collected_.add(name);
}

void Reorganization::endLoad() {
  storeCollected();
  collected_.finish();
  // The entries that the store's cache holds are never read from its
  // file: their write-back is not kept a second time. Those it could not
  // hold are in the file already, above the bound, and stay there.
  platform_.dropBelow(store_.cachedBytes());
  store_.close();
  store_.openForUpdate();
}

bool Reorganization::isPro(const Name& name) {
  return store_.findEntry(name, found_);
}

reorg::WalkEnd Reorganization::walk() {
  reorg::WalkEnd end = reorg::tryCheckDestinations(run_, store_, initialPros_);
  if (!end.done()) return end;
  return reorg::tryNumberTree(run_, store_, initialPros_);
}

std::uint32_t Reorganization::sequenceNo(const Name& name) {
  if (!store_.findEntry(name, found_)) return 0;
  return static_cast<std::uint32_t>(digitsValue(found_.sequenceNo().data(), 5));
}

}  // namespace zim::check
