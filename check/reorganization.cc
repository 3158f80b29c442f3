// SPDX-License-Identifier: MIT
#include "check/reorganization.h"

#include "common/decimal.h"
#include "common/record_cache.h"

namespace zim::check {

Reorganization::Reorganization(Platform& platform)
    : platform_(platform), run_(platform_, "ZIMCHECK"), store_(run_) {
  // The store's cache holds every entry up to its bound, which covers the
  // bytes below this one: their write-back is not kept a second time.
  constexpr std::size_t kCached =
      RecordCache::kLimitBytes / reorg::ProEntry::kSize * reorg::ProEntry::kSize;
  platform_.dropBelow(static_cast<std::int64_t>(kCached / (1 << 20) * (1 << 20)));
  store_.create();
}

void Reorganization::storeCollected() {
  // As in the load pass, an entry whose name is stored already is lost.
  if (collecting_) store_.add(collected_);
}

void Reorganization::startPro(const Name& name) {
  storeCollected();
  collected_.startNew(name);
  collecting_ = true;
}

reorg::ProEntry::AddResult Reorganization::addDestination(const Name& name) {
  // Before the first header, and naming the PRO itself, it is ignored.
  if (!collecting_ || name == collected_.proName()) {
    return reorg::ProEntry::AddResult::kKnown;
  }
  return collected_.addDestination(name);
}

void Reorganization::endLoad() {
  storeCollected();
  collecting_ = false;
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
