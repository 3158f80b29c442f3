// SPDX-License-Identifier: MIT
#include "check/item_worker.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/config_record.h"
#include "common/suite.h"
#include "dataxref/xref_record.h"

namespace zim::check {

namespace {

// The tag and name fields: what the reference step reads of an area
// beyond the characters of the record.
constexpr std::size_t kNamedArea = kTagLength + kNameLength;

// The sections a batch may begin in.
constexpr std::array<char, 3> kSections = {dataxref::kPronameSection,
                                           dataxref::kUsedInSection,
                                           dataxref::kDbRecordSection};

// A section outside kSections gives 3, while workOut() fills only usages 0 to 2, so section_ has
// to stay one of the three.
std::size_t indexOf(char section) {
  return static_cast<std::size_t>(
      std::find(kSections.begin(), kSections.end(), section) -
      kSections.begin());
}

}  // namespace

// The reference step begins a file in section PRONAME.
ItemWorker::ItemWorker(unsigned threads, std::size_t batchBytes)
    : threadsWanted_(std::max(threads, 1u)),
      batchBytes_(batchBytes),
      section_(dataxref::kPronameSection) {
  // One usage for each thread, so that threads count without a lock. There is at least one, which
  // the reading thread uses when no thread could be started.
  for (unsigned i = 0; i < threadsWanted_; ++i) {
    usages_.push_back(std::make_unique<ItemUsage>());
  }
}

void ItemWorker::startThreads() {
  // Set before trying, so that a failed start is not tried again with each batch.
  started_ = true;
  for (unsigned i = 0; i < threadsWanted_; ++i) {
    // A thread that cannot be had (a limit on processes or on address
    // space) leaves the work to the others, or to the reading thread.
    try {
      threads_.emplace_back([this, i] { work(*usages_[i]); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ItemWorker::~ItemWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    // Unlike finish(), which lets the threads empty the queue, this makes them leave with batches
    // still waiting.
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

char* ItemWorker::Batch::grow(std::size_t more) {
  // At least doubles: with capacity 100, size 90 and 30 more it takes 200, not 120. The size
  // itself is left to the caller to raise.
  const std::size_t grown = std::max(capacity * 2, size + more);
  std::unique_ptr<char[]> larger(new char[grown]);
  if (size > 0) std::memcpy(larger.get(), bytes.get(), size);
  bytes = std::move(larger);
  capacity = grown;
  return bytes.get() + size;
}

void ItemWorker::takeLookedAt(std::string_view area, std::string_view record,
                              std::uint32_t line) {
  // A short record keeps its padding up to the end of the name field, so the area has to be at
  // least that long.
  const std::size_t areaLength = std::max(record.size(), kNamedArea);
  if (filling_.capacity == 0) {
    // A record longer than ZIMXREXE's area is cut, so a batch's bytes
    // seldom pass this.
    filling_.room(batchBytes_ + 2 * suite::kReportArea);
  }
  std::memcpy(filling_.room(areaLength), area.data(), areaLength);
  // Entries hold offsets, not pointers, because the bytes move when the batch grows.
  filling_.entries.push_back({static_cast<std::uint32_t>(filling_.size),
                              static_cast<std::uint32_t>(record.size()),
                              static_cast<std::uint32_t>(areaLength), line});
  filling_.size += areaLength;
  if (filling_.size >= batchBytes_) handOver(false);
}

std::unique_ptr<ItemWorker::Begun> ItemWorker::freshBegun() {
  std::unique_ptr<Begun> begun;
  if (!spareBegun_.empty()) {
    begun = std::move(spareBegun_.back());
    spareBegun_.pop_back();
  } else {
    begun = std::make_unique<Begun>();
  }
  return begun;
}

void ItemWorker::handOver(bool last) {
  // The numbers follow file order, which addInTurn() relies on.
  filling_.number = handed_++;
  // A file that never fills a batch comes here only from finish(), and is worked out without
  // starting a thread.
  if (!started_ && !last) startThreads();
  if (threads_.empty()) {
    std::unique_ptr<Begun> begun = freshBegun();
    workOut(filling_, *usages_[0], *begun);
    done_.emplace(filling_.number, std::move(begun));
    addInTurn();
    filling_.clear();
    return;
  }
  Batch next;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Holds the reader back while the threads lag behind, which bounds the memory in waiting
    // batches.
    changed_.wait(lock, [this] { return waiting_.size() < kMaxWaiting; });
    waiting_.push_back(std::move(filling_));
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // Reader and workers wait on the same condition variable for different things, so waking just
  // one could wake the wrong one.
  changed_.notify_all();
  // A spare batch comes back with the records it last held.
  next.clear();
  filling_ = std::move(next);
}

// Ends the work: once the threads have emptied the queue and are joined, their tables can be read
// without the lock. No record may be taken afterwards.
const ItemUsage& ItemWorker::finish() {
  if (!filling_.entries.empty()) handOver(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  for (const auto& usage : usages_) usage_.add(*usage);
  // The batches and the threads' tables are done with.
  spare_.clear();
  spare_.shrink_to_fit();
  spareBegun_.clear();
  usages_.clear();
  filling_ = Batch{};
  return usage_;
}

// A batch does not know in which section it begins, so its first records are worked out three
// times, once for each possible start. When the three collectors have reached the same section,
// the start no longer matters, and the remaining records are worked out once, straight into the
// thread's usage.
void ItemWorker::workOut(const Batch& batch, ItemUsage& usage, Begun& begun) {
  for (ItemUsage& u : begun.usage) u.clear();
  ItemReferences from0(begun.usage[0], kSections[0]);
  ItemReferences from1(begun.usage[1], kSections[1]);
  ItemReferences from2(begun.usage[2], kSections[2]);
  std::size_t i = 0;
  const std::size_t n = batch.entries.size();
  for (; i < n; ++i) {
    const Batch::Entry& e = batch.entries[i];
    const char* at = batch.bytes.get() + e.offset;
    const std::string_view area(at, e.areaLength);
    const std::string_view record(at, e.length);
    from0.take(area, record, e.line);
    from1.take(area, record, e.line);
    from2.take(area, record, e.line);
    if (from0.section() == from1.section() &&
        from0.section() == from2.section()) {
      break;
    }
  }
  if (i == n) {
    // The three never met, so the batch has no section of its own to pass on, and addInTurn()
    // leaves section_ as it was.
    begun.left = '\0';
    return;
  }
  from0.sendTo(usage);
  // All three collectors have already taken record i, so this goes on with the next one.
  for (++i; i < n; ++i) {
    const Batch::Entry& e = batch.entries[i];
    const char* at = batch.bytes.get() + e.offset;
    from0.take({at, e.areaLength}, {at, e.length}, e.line);
  }
  begun.left = from0.section();
}

// Adds the finished batches in file order, since the section one batch leaves decides which of the
// next one's three usages is right. If batch 5 is done before batch 4, it stays in done_ until 4
// has been added. With threads running, the caller has to hold the mutex.
void ItemWorker::addInTurn() {
  for (auto at = done_.find(nextToAdd_); at != done_.end();
       at = done_.find(nextToAdd_)) {
    Begun& begun = *at->second;
    usage_.add(begun.usage[indexOf(section_)]);
    if (begun.left != '\0') section_ = begun.left;
    spareBegun_.push_back(std::move(at->second));
    done_.erase(at);
    ++nextToAdd_;
  }
}

void ItemWorker::work(ItemUsage& usage) {
  std::unique_ptr<Begun> begun;
  for (;;) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
      // When the input has ended, a thread still takes the batches left in the queue; only stop_
      // cuts that short.
      if (stop_ || waiting_.empty()) return;
      batch = std::move(waiting_.front());
      waiting_.pop_front();
      // Taken under the lock because the spares are shared. The last one was moved into done_, so
      // each round needs another.
      if (!begun) begun = freshBegun();
    }
    changed_.notify_all();
    // Runs without the lock: the batch, the usage and begun belong to this thread alone here.
    workOut(batch, usage, *begun);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.emplace(batch.number, std::move(begun));
      addInTurn();
      spare_.push_back(std::move(batch));
    }
  }
}

}  // namespace zim::check
