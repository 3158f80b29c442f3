// SPDX-License-Identifier: MIT
// ItemWorker: the data-item usage (ItemUsage) worked out on threads of
// its own while the file is still being read. The reading thread hands
// over the records that ZIMXREXE's reference step looks at (the others
// change nothing there), copied in batches in file order, and the threads
// take a batch each. Each thread adds what it finds to a usage of its own
// for the whole run, since the references carry their places in the file;
// finish() adds the threads' usages up.
//
// The one thing a batch takes from the records before it is the section
// the reference step stands in. A batch is therefore begun once from each
// of the three sections, until the three collectors stand in the same
// section (the first setting record), and carried on from there once. The
// usage of the records before that point is kept apart for each section
// the batch may begin in; once the batches before it are done, in file
// order, the one of the section the batch before left is added and the
// others are dropped. The usage is the one that a single pass over the
// file gives.
//
// The threads start with the first full batch; without one (a small file,
// or no thread to be had) the reading thread works each batch out as it
// is handed over. finish() waits for the last batch, lets the batches go
// and gives the usage; a worker that goes before finish() (a run that
// ends early) stops its threads and waits for them.

#ifndef CHECK_ITEM_WORKER_H_
#define CHECK_ITEM_WORKER_H_

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "check/item_usage.h"

namespace zim::check {

class ItemWorker {
 public:
  // Bytes of a batch before it is handed over, and batches waiting at
  // most, so that the copies never hold much of the file.
  static constexpr std::size_t kBatchBytes = 256 * 1024;
  static constexpr std::size_t kMaxWaiting = 3;

  // A batch is handed over at `batchBytes` of copies.
  explicit ItemWorker(unsigned threads, std::size_t batchBytes = kBatchBytes);
  ~ItemWorker();
  ItemWorker(const ItemWorker&) = delete;
  ItemWorker& operator=(const ItemWorker&) = delete;

  // A record as ZIMXREXE reads it (see ItemReferences::take).
  void take(std::string_view area, std::string_view record,
            std::uint32_t line) {
    if (dataxref::ReferenceCollector::looksAt(area)) {
      takeLookedAt(area, record, line);
    }
  }
  // The same for a record that ReferenceCollector::looksAt.
  void takeLookedAt(std::string_view area, std::string_view record,
                    std::uint32_t line);
  // Waits until every record is taken; the usage of them all.
  const ItemUsage& finish();

 private:
  // Records copied one after the other, each padded with blanks to a
  // whole name field at least, so that its area can be given again.
  struct Batch {
    struct Entry {
      std::uint32_t offset;
      std::uint32_t length;      // the characters read
      std::uint32_t areaLength;  // with the blanks after them
      std::uint32_t line;
    };
    std::uint64_t number = 0;  // in file order
    // The copies; the memory is kept from batch to batch, and only the
    // bytes copied are ever written.
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::vector<Entry> entries;

    void clear() {
      size = 0;
      entries.clear();
    }
    // Room for `more` bytes after those held.
    char* room(std::size_t more) {
      return size + more <= capacity ? bytes.get() + size : grow(more);
    }
    char* grow(std::size_t more);
  };
  // What a batch leaves to be added in file order: the usage of its first
  // records from each section, and the section it leaves (0 when that is
  // the one it began in, for want of a setting record).
  struct Begun {
    std::array<ItemUsage, 3> usage;
    char left = 0;
  };

  // `last`: the batch that finish() hands over.
  void handOver(bool last);
  // The threads are started with the first full batch: a small file is
  // worked out on the reading thread alone.
  void startThreads();
  void work(ItemUsage& usage);
  // The usage of `batch` into `usage` from its first setting record on,
  // and before it into `begun`.
  static void workOut(const Batch& batch, ItemUsage& usage, Begun& begun);
  // Adds the begun parts of the batches whose turn has come; called with
  // the lock held (or with no thread running).
  void addInTurn();
  // A Begun to fill, from those let go, or a new one.
  std::unique_ptr<Begun> freshBegun();

  unsigned threadsWanted_;
  bool started_ = false;
  std::size_t batchBytes_;
  ItemUsage usage_;  // of the begun parts, and at the end of all
  char section_;     // where the next batch to add begins
  Batch filling_;
  std::uint64_t handed_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> waiting_;  // full batches, in file order
  std::vector<Batch> spare_;   // batches worked out, for their memory
  // Begun parts of batches worked out, by batch number, until their turn.
  std::map<std::uint64_t, std::unique_ptr<Begun>> done_;
  std::vector<std::unique_ptr<Begun>> spareBegun_;
  std::uint64_t nextToAdd_ = 0;
  bool ended_ = false;  // no batch comes any more
  bool stop_ = false;   // give up the batches still waiting
  // One usage per thread (the first also the reading thread's).
  std::vector<std::unique_ptr<ItemUsage>> usages_;
  std::vector<std::thread> threads_;
};

}  // namespace zim::check

#endif  // CHECK_ITEM_WORKER_H_
