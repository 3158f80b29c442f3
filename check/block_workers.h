// SPDX-License-Identifier: MIT
// BlockWorkers: the blocks of a file (BlockReader) checked (BlockCheck) on
// worker threads while the reading thread reads the next ones, each result
// handed back on the reading thread in file order. A ring of slots holds
// the blocks under way: the reading thread fills the slot of the oldest
// block once that block's result has been taken, so that the file never
// costs more than the ring's memory.
//
// The threads come from the platform, once a file has a second block; a
// file of one block is checked on the reading thread alone. The reading
// thread, while it waits for the oldest block, checks a block that no
// thread has taken yet. With no thread to be had it checks each block
// itself as it reads it, by the same code: the results, and what is made
// of them, never depend on the threads.

#ifndef CHECK_BLOCK_WORKERS_H_
#define CHECK_BLOCK_WORKERS_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "check/block_check.h"
#include "common/block_reader.h"
#include "check/item_usage.h"
#include "common/platform.h"

namespace zim::check {

// Takes the result of each block in file order.
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  virtual void take(const BlockResult& result) = 0;
};

class BlockWorkers {
 public:
  // At most `threads` threads from `platform`; the records read by the
  // line file's rules (see BlockCheck).
  BlockWorkers(Platform& platform, unsigned threads, std::size_t areaSize,
               std::size_t maxLength, bool expandTabs);
  ~BlockWorkers();
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;

  // Checks every block that `reader` gives; the threads have ended when
  // it returns.
  void run(BlockReader& reader, BlockSink& sink);
  // Whether run() had threads.
  bool threaded() const { return !workers_.empty(); }
  // Adds the usage that the checks gathered to `usage`, and lets their
  // memory go.
  void addUsageTo(ItemUsage& usage);

 private:
  struct Slot {
    explicit Slot(std::size_t areaSize) : result(areaSize) {}
    Block block;
    BlockResult result;
    bool done = false;
  };
  struct Worker {
    BlockWorkers* workers;
    std::unique_ptr<BlockCheck> check;
    std::thread thread;
  };

  static void work(void* context);
  void startThreads();
  void stopThreads();
  Slot& slotOf(std::uint64_t block);
  void waitFor(Slot& slot);
  std::unique_ptr<BlockCheck> newCheck() const;

  // Checks the block that is handed over next, with the lock held at the
  // call and at the return.
  void checkNext(std::unique_lock<std::mutex>& lock, BlockCheck& check);

  Platform& platform_;
  unsigned threadsWanted_;
  std::size_t areaSize_;
  std::size_t maxLength_;
  bool expandTabs_;
  bool started_ = false;
  std::vector<std::unique_ptr<Slot>> slots_;  // the ring
  std::unique_ptr<BlockCheck> own_;           // the reading thread's
  std::vector<std::unique_ptr<Worker>> workers_;  // each on its thread

  std::mutex mutex_;
  std::condition_variable toCheck_;  // a block is handed over, or the end
  std::condition_variable checked_;  // a block is checked
  std::uint64_t handed_ = 0;         // blocks handed to the threads
  std::uint64_t taken_ = 0;          // of those, blocks a thread took
  bool ended_ = false;
};

}  // namespace zim::check

#endif  // CHECK_BLOCK_WORKERS_H_
