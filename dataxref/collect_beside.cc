// SPDX-License-Identifier: MIT

#include "dataxref/collect_beside.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <thread>

#include "common/block_reader.h"
#include "common/byte_words.h"
#include "common/config_record.h"
#include "common/line_decoder.h"
#include "common/platform.h"
#include "common/run.h"
#include "dataxref/collect.h"
#include "dataxref/scan_value.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

namespace {

// The workers at most: past them the run's thread, which reads and feeds
// the sort, is the one that the others wait for.
constexpr unsigned kMostWorkers = 4;
// The tag and the name: all that the reference step reads of a record
// other than the value it scans.
constexpr std::size_t kHeadLength = kTagLength + kNameLength;
// A record the reference step looks at has a tag of which 7 characters are
// no blank, each a byte of its own: at most one such record in 7 bytes.
constexpr std::size_t kBytesPerHead = 7;
// The most XrefRecords a record can give: two names in each token of a
// value. A block's output takes records while their most fits; the run's
// thread works out the rest of a block, whose pages are touched only as far
// as records are truly built.
constexpr std::size_t kMostPerRecord = 2 * kMaxTokens;
constexpr std::size_t kOutputRecords = 64 * 1024;
// The blocks that the run's thread may read ahead of the oldest one not
// yet handed on, beyond one for each worker: so many that a worker held
// up (waiting for the state of the block before, or off its processor)
// rarely stops the reading. Each holds a block's bytes, its heads and the
// records built.
constexpr std::size_t kSlotsAhead = 8;

// A record the reference step looks at: its line in the block, and the
// first characters of its record, padded with blanks.
struct Head {
  std::uint32_t offset;
  std::uint32_t size;
  char text[kHeadLength];
};

// A block under way. Its heads and output are the worker's until it is
// done, and the run's thread's after.
struct alignas(64) Slot {
  Block block;
  std::unique_ptr<Head[]> heads;
  std::size_t headCount = 0;
  std::unique_ptr<char[]> output;
  std::size_t built = 0;  // XrefRecords in output
  // The heads worked out so far, and the state they leave.
  std::size_t scanned = 0;
  ReferenceCollector::State after;
  bool done = false;  // under the mutex

  std::string_view line(const Head& head) const {
    return {block.data() + head.offset, head.size};
  }
};

// A record area and the decoder that reads by the configuration's rules:
// one for each thread.
class Decoding {
 public:
  bool allocate(const LineFile& config) {
    const std::size_t size = config.area().size();
    area_.reset(new (std::nothrow) char[size]);
    if (area_ == nullptr) return false;
    decoder_.emplace(area_.get(), size);
    decoder_->setRules(config.maxLength(), config.expandsTabs());
    return true;
  }
  LineDecoder& decoder() { return *decoder_; }

 private:
  std::unique_ptr<char[]> area_;
  std::optional<LineDecoder> decoder_;
};

// Builds XrefRecords one after another in a block's output.
class OutputSink : public XrefSink {
 public:
  explicit OutputSink(char* output) : output_(output) {}
  void release(char section, const Name& dataItem, const Name& user,
               std::string_view num) override {
    putXrefRecord(output_ + built_ * kXrefLength, section, dataItem, user,
                  num);
    ++built_;
  }
  std::size_t built() const { return built_; }

 private:
  char* output_;
  std::size_t built_ = 0;
};

// Takes no record: the collector that only settles the state.
class NoSink : public XrefSink {
 public:
  void release(char, const Name&, const Name&, std::string_view) override {}
};

// Adds a head for `line` when the reference step looks at its record. With
// `rawHeads` (the records keep 16 characters or more) a line whose first
// bytes hold no control byte is its record's first characters as it
// stands, so that only the lines with one are decoded here.
void considerLine(Slot& slot, LineDecoder& decoder, bool rawHeads,
                  std::string_view line) {
  Head& head = slot.heads[slot.headCount];
  bool raw = false;
  if (rawHeads && line.size() >= kTagLength) {
    const std::uint64_t tag = loadLittleEndian(line.data());
    if (controlBytes(tag) == 0) {
      if (!ReferenceCollector::looksAt(line)) return;
      const std::size_t rest = std::min(line.size(), kHeadLength) - kTagLength;
      raw = true;
      for (std::size_t i = kTagLength; i < kTagLength + rest; ++i) {
        if (static_cast<unsigned char>(line[i]) < 0x20) raw = false;
      }
      if (raw) {
        std::memset(head.text, ' ', kHeadLength);
        std::memcpy(head.text, line.data(), kTagLength + rest);
      }
    }
  }
  if (!raw) {
    decoder.takeLine(line);
    const std::string_view area = decoder.area();
    if (!ReferenceCollector::looksAt(area)) return;
    std::memcpy(head.text, area.data(), kHeadLength);
  }
  head.offset = static_cast<std::uint32_t>(line.data() - slot.block.data());
  head.size = static_cast<std::uint32_t>(line.size());
  ++slot.headCount;
}

// The heads of the slot's block.
void findHeads(Slot& slot, LineDecoder& decoder, bool rawHeads) {
  slot.headCount = 0;
  forEachLine(slot.block, [&](std::string_view line) {
    considerLine(slot, decoder, rawHeads, line);
  });
}

// The state after the slot's heads, from `start`.
ReferenceCollector::State settle(const Slot& slot,
                                 const ReferenceCollector::State& start) {
  NoSink none;
  ReferenceCollector tracker(none, start);
  for (std::size_t i = 0; i < slot.headCount; ++i) {
    tracker.settle({slot.heads[i].text, kHeadLength});
  }
  return tracker.state();
}

// Works the slot's heads out into its output, from the first not yet
// worked out and the state the ones before left, while the output has
// room for a record's most.
void workOut(Slot& slot, LineDecoder& decoder) {
  OutputSink sink(slot.output.get());
  ReferenceCollector collector(sink, slot.after);
  std::size_t i = slot.scanned;
  for (; i < slot.headCount; ++i) {
    if (sink.built() + kMostPerRecord > kOutputRecords) break;
    const Head& head = slot.heads[i];
    const std::string_view text(head.text, kHeadLength);
    if (ReferenceCollector::scansValue(text)) {
      decoder.takeLine(slot.line(head));
      collector.take(decoder.area(), decoder.record());
    } else {
      collector.take(text, text);
    }
  }
  slot.scanned = i;
  slot.after = collector.state();
  slot.built = sink.built();
}

// The configuration's bytes through its line file, every read located at
// the one site.
class ConfigBytes : public ByteSource {
 public:
  ConfigBytes(LineFile& config, const CallSite& site)
      : config_(config), site_(site) {}
  std::size_t read(char* buffer, std::size_t count) override {
    return config_.readBytes(buffer, count, site_);
  }

 private:
  LineFile& config_;
  CallSite site_;
};

class Beside {
 public:
  Beside(LineFile& config, BuiltRecordSink& sink, const CallSite& readSite,
         unsigned workers)
      : config_(config), sink_(sink), bytes_(config, readSite),
        workerCount_(workers), slotCount_(workers + kSlotsAhead) {}
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;
  ~Beside() { stopWorkers(); }

  // The blocks' and the threads' memory; false when it cannot be had.
  bool allocate() {
    reader_.reset(new (std::nothrow) BlockReader(
        bytes_, config_.readSize(), config_.area().size(),
        BlockReader::Fill::kOneRead, BlockReader::Lines::kUncounted));
    if (reader_ == nullptr || !own_.allocate(config_)) return false;
    rawHeads_ = own_.decoder().limit() >= kHeadLength;
    const std::size_t heads =
        (config_.readSize() + config_.area().size()) / kBytesPerHead + 2;
    for (std::size_t s = 0; s < slotCount_; ++s) {
      Slot& slot = slots_[s];
      slot.heads.reset(new (std::nothrow) Head[heads]);
      slot.output.reset(new (std::nothrow) char[kOutputRecords * kXrefLength]);
      if (!reader_->prepare(slot.block) || slot.heads == nullptr ||
          slot.output == nullptr) {
        return false;
      }
    }
    for (unsigned w = 0; w < workerCount_; ++w) {
      workers_[w].beside = this;
      if (!workers_[w].decoding.allocate(config_)) return false;
    }
    return true;
  }

  // Starts the workers; false when not one starts.
  bool start(Platform& platform) {
    platform_ = &platform;
    unsigned started = 0;
    for (; started < workerCount_; ++started) {
      Worker& worker = workers_[started];
      if (!platform.startThread(&worker.thread, &Beside::work, &worker)) break;
    }
    started_ = started;
    return started > 0;
  }

  void read() {
    Run& run = config_.run();
    run.setStopHook(&Beside::atStop, this);
    for (;;) {
      // The slot of the oldest block, once its records are handed on.
      if (filled_ - handedOn_ == slotCount_) handOnOldest();
      Slot& slot = slotOf(filled_);
      reading_ = true;
      const bool more = reader_->next(slot.block);
      reading_ = false;
      if (!more) break;
      slot.scanned = 0;
      slot.built = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.done = false;
        ++filled_;
      }
      toWork_.notify_one();
      handOnDone();
    }
    endWorkers();
    while (handedOn_ < filled_) handOnOldest();
    run.setStopHook(nullptr, nullptr);
  }

 private:
  struct Worker {
    Beside* beside = nullptr;
    Decoding decoding;
    std::thread thread;
  };

  Slot& slotOf(std::uint64_t block) { return slots_[block % slotCount_]; }

  // Hands the records of the slot's block to the sink, working out on this
  // thread what its output had no room for.
  void handOn(Slot& slot) {
    for (;;) {
      sink_.putRecords(slot.output.get(), slot.built);
      slot.built = 0;
      if (slot.scanned == slot.headCount) return;
      workOut(slot, own_.decoder());
    }
  }

  // Waits for the oldest block not handed on and hands it on.
  void handOnOldest() {
    Slot& slot = slotOf(handedOn_);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [&] { return slot.done; });
    }
    handOn(slot);
    ++handedOn_;
  }

  // Hands on the oldest blocks that are done, waiting for none.
  void handOnDone() {
    while (handedOn_ < filled_) {
      Slot& slot = slotOf(handedOn_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!slot.done) return;
      }
      handOn(slot);
      ++handedOn_;
    }
  }

  // The workers end once every block handed over is done.
  void endWorkers() { joinWorkers(&ending_); }
  // The workers end at once.
  void stopWorkers() { joinWorkers(&stopping_); }
  void joinWorkers(bool* flag) {
    if (platform_ == nullptr) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      *flag = true;
    }
    toWork_.notify_all();
    leftState_.notify_all();
    for (unsigned w = 0; w < started_; ++w) {
      platform_->joinThread(&workers_[w].thread);
    }
    platform_ = nullptr;
  }

  static void atStop(void* context) {
    Beside& beside = *static_cast<Beside*>(context);
    if (!beside.reading_) {
      beside.stopWorkers();
      return;
    }
    // The records read before the failing read reach the sink first: those
    // of every block handed over. The block being filled holds none: a
    // read into it is followed by another only while its bytes end no line
    // yet (a long line passed over to its CR, or the one line that the
    // reads so far began).
    beside.endWorkers();
    while (beside.handedOn_ < beside.filled_) beside.handOnOldest();
  }

  static void work(void* context) {
    Worker& worker = *static_cast<Worker*>(context);
    Beside& beside = *worker.beside;
    LineDecoder& decoder = worker.decoding.decoder();
    std::unique_lock<std::mutex> lock(beside.mutex_);
    for (;;) {
      beside.toWork_.wait(lock, [&] {
        return beside.stopping_ || beside.ending_ ||
               beside.taken_ < beside.filled_;
      });
      if (beside.stopping_ || beside.taken_ == beside.filled_) return;
      const std::uint64_t number = beside.taken_++;
      Slot& slot = beside.slotOf(number);
      lock.unlock();
      findHeads(slot, decoder, beside.rawHeads_);
      lock.lock();
      // The state the block starts in is the one the block before left.
      beside.leftState_.wait(lock, [&] {
        return beside.stopping_ || beside.settled_ == number;
      });
      if (beside.stopping_) return;
      slot.after = beside.chain_;
      beside.chain_ = settle(slot, slot.after);
      ++beside.settled_;
      beside.leftState_.notify_all();
      lock.unlock();
      workOut(slot, decoder);
      lock.lock();
      slot.done = true;
      beside.done_.notify_one();
    }
  }

  LineFile& config_;
  BuiltRecordSink& sink_;
  ConfigBytes bytes_;
  std::unique_ptr<BlockReader> reader_;
  Decoding own_;  // the run's thread's
  bool rawHeads_ = false;
  const unsigned workerCount_;
  const std::size_t slotCount_;
  std::array<Slot, kMostWorkers + kSlotsAhead> slots_;
  std::array<Worker, kMostWorkers> workers_;
  Platform* platform_ = nullptr;  // while workers run
  unsigned started_ = 0;
  bool reading_ = false;  // the run's thread is in a read
  // The run's thread's: blocks read into slots, blocks handed on. Only
  // that thread writes them; it counts a block filled under the mutex,
  // where the workers read the count.
  std::uint64_t filled_ = 0;
  std::uint64_t handedOn_ = 0;

  std::mutex mutex_;
  std::condition_variable toWork_;      // a block handed over, or the end
  std::condition_variable leftState_;  // a block's state is left
  std::condition_variable done_;        // a block is done
  // Under the mutex: blocks taken by a worker, settled; the state the
  // settled blocks leave; the ends.
  std::uint64_t taken_ = 0;
  std::uint64_t settled_ = 0;
  ReferenceCollector::State chain_;
  bool ending_ = false;
  bool stopping_ = false;
};

}  // namespace

bool collectBeside(LineFile& config, BuiltRecordSink& sink,
                   const CallSite& readSite) {
  Run& run = config.run();
  Platform& platform = run.platform();
  const unsigned processors = platform.processors();
  if (processors < 2) return false;
  const unsigned workers = std::min(processors - 1, kMostWorkers);
  std::unique_ptr<Beside> beside(
      new (std::nothrow) Beside(config, sink, readSite, workers));
  if (beside == nullptr || !beside->allocate()) return false;
  if (!beside->start(platform)) return false;
  beside->read();
  return true;
}

}  // namespace zim::dataxref
