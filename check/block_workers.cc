// SPDX-License-Identifier: MIT
#include "check/block_workers.h"

namespace zim::check {

// Spreads the checking of blocks over threads and hands the results to a sink in file order. run()
// fills the ring's slots and raises handed_; the worker threads, and the reading thread while it
// waits, claim blocks by raising taken_ and set done when a check ends. Once threads run, mutex_
// guards these counters and done. addUsageTo() belongs after run(), since it frees the checks that
// run() works with.
BlockWorkers::BlockWorkers(Platform& platform, unsigned threads,
                           std::size_t areaSize, std::size_t maxLength,
                           bool expandTabs)
    : platform_(platform),
      threadsWanted_(threads),
      areaSize_(areaSize),
      maxLength_(maxLength),
      expandTabs_(expandTabs),
      // Two blocks for each thread, so that a thread that is done finds
      // the next one read, and two more.
      slots_(threads > 0 ? 2 * threads + 2 : 1),
      own_(newCheck()) {}

BlockWorkers::~BlockWorkers() { stopThreads(); }

std::unique_ptr<BlockCheck> BlockWorkers::newCheck() const {
  return std::make_unique<BlockCheck>(areaSize_, maxLength_, expandTabs_);
}

BlockWorkers::Slot& BlockWorkers::slotOf(std::uint64_t block) {
  // With 3 threads the ring has 8 slots, so block 9 reuses slot 1. A slot is made at its first
  // use, so a short file pays for few.
  std::unique_ptr<Slot>& slot = slots_[block % slots_.size()];
  if (!slot) slot = std::make_unique<Slot>(areaSize_);
  return *slot;
}

void BlockWorkers::startThreads() {
  started_ = true;
  for (unsigned i = 0; i < threadsWanted_; ++i) {
    auto worker = std::make_unique<Worker>(Worker{this, newCheck(), {}});
    // A thread that cannot be had leaves the work to the others, or to the
    // reading thread.
    if (!platform_.startThread(&worker->thread, &BlockWorkers::work,
                               worker.get())) {
      break;
    }
    workers_.push_back(std::move(worker));
  }
}

void BlockWorkers::stopThreads() {
  if (workers_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  toCheck_.notify_all();
  for (const auto& worker : workers_) platform_.joinThread(&worker->thread);
}

void BlockWorkers::checkNext(std::unique_lock<std::mutex>& lock,
                             BlockCheck& check) {
  Slot& slot = *slots_[taken_ % slots_.size()];
  ++taken_;
  // The check runs unlocked so that other threads can claim blocks meanwhile; taken_ was raised
  // under the lock, so no two threads claim the same block.
  lock.unlock();
  check.check(slot.block, slot.result);
  lock.lock();
  slot.done = true;
}

void BlockWorkers::waitFor(Slot& slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!slot.done) {
    if (taken_ < handed_) {
      checkNext(lock, *own_);
    } else {
      // Every block handed over is claimed by now, so a worker holds this one and will notify once
      // it is done.
      checked_.wait(lock);
    }
  }
}

void BlockWorkers::run(BlockReader& reader, BlockSink& sink) {
  const std::uint64_t ring = slots_.size();
  std::uint64_t read = 0;   // blocks read
  std::uint64_t given = 0;  // results handed to the sink
  for (;; ++read) {
    Slot& slot = slotOf(read);
    // From here on the slot still holds block read - ring, whose result must reach the sink before
    // next() refills it.
    if (read >= ring) {
      waitFor(slot);
      sink.take(slot.result);
      ++given;
    }
    if (!reader.next(slot.block)) break;
    if (!started_ && !reader.ended()) startThreads();
    if (workers_.empty()) {
      own_->check(slot.block, slot.result);
      slot.done = true;
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.done = false;
      ++handed_;
    }
    toCheck_.notify_one();
  }
  for (; given < read; ++given) {
    Slot& slot = slotOf(given);
    waitFor(slot);
    sink.take(slot.result);
  }
  stopThreads();
  // The blocks are done with.
  slots_.clear();
}

void BlockWorkers::work(void* context) {
  Worker& worker = *static_cast<Worker*>(context);
  BlockWorkers& workers = *worker.workers;
  std::unique_lock<std::mutex> lock(workers.mutex_);
  for (;;) {
    workers.toCheck_.wait(lock, [&workers] {
      return workers.taken_ < workers.handed_ || workers.ended_;
    });
    // ended_ alone does not stop a thread: blocks still unclaimed are checked first.
    if (workers.taken_ == workers.handed_) return;
    workers.checkNext(lock, *worker.check);
    workers.checked_.notify_all();
  }
}

void BlockWorkers::addUsageTo(ItemUsage& usage) {
  usage.add(own_->usage());
  for (const auto& worker : workers_) usage.add(worker->check->usage());
  own_.reset();
  workers_.clear();
}

}  // namespace zim::check
