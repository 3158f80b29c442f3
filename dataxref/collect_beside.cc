// SPDX-License-Identifier: MIT

#include "dataxref/collect_beside.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <thread>

#include "common/config_record.h"
#include "common/platform.h"
#include "common/run.h"
#include "dataxref/collect.h"
#include "dataxref/scan_value.h"
#include "dataxref/xref_record.h"

namespace zim::dataxref {

namespace {

// Batches filled, worked out or waiting to be handed to the sink at once.
constexpr std::size_t kSlots = 4;
// A batch's records: at most so many bytes, each a 2-byte length and the
// record, blank-padded to the tag and name.
constexpr std::size_t kInputBytes = 64 * 1024;
constexpr std::size_t kLengthBytes = 2;
constexpr std::size_t kHeadLength = kTagLength + kNameLength;
// The most XrefRecords a record can give: two names in each token of a
// value. A batch takes records while their most fits its output, whose
// pages are touched only as far as records are truly built.
constexpr std::size_t kMostPerRecord = 2 * kMaxTokens;
constexpr std::size_t kOutputRecords = 64 * 1024;

// Each on cache lines of its own, as the two threads work on different
// batches at once.
struct alignas(64) Batch {
  ReferenceCollector::State start;  // what the records before left
  char* input = nullptr;
  std::size_t inputUsed = 0;
  std::size_t count = 0;            // records in input
  char* output = nullptr;
  std::size_t built = 0;            // XrefRecords in output
};

// Builds XrefRecords one after another in a batch's output.
class BatchSink : public XrefSink {
 public:
  explicit BatchSink(char* output) : output_(output) {}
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

void workOut(Batch& batch) {
  BatchSink sink(batch.output);
  ReferenceCollector collector(sink, batch.start);
  const char* at = batch.input;
  for (std::size_t i = 0; i < batch.count; ++i) {
    std::uint16_t length;
    std::memcpy(&length, at, kLengthBytes);
    at += kLengthBytes;
    const std::size_t stored = std::max<std::size_t>(length, kHeadLength);
    collector.take({at, stored}, {at, length});
    at += stored;
  }
  batch.built = sink.built();
}

class Beside {
 public:
  Beside(LineFile& config, BuiltRecordSink& sink, const CallSite& readSite)
      : config_(config), sink_(sink), readSite_(readSite),
        tracker_(noSink_) {}
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;

  // The batches' memory; false when it cannot be had.
  bool allocate() {
    for (Batch& batch : batches_) {
      batch.input = new (std::nothrow) char[kInputBytes];
      batch.output = new (std::nothrow) char[kOutputRecords * kXrefLength];
      if (batch.input == nullptr || batch.output == nullptr) return false;
    }
    return true;
  }
  ~Beside() {
    for (Batch& batch : batches_) {
      delete[] batch.input;
      delete[] batch.output;
    }
  }

  bool start(Platform& platform) {
    if (!platform.startThread(&worker_, &Beside::work, this)) return false;
    platform_ = &platform;
    return true;
  }

  void read() {
    Run& run = config_.run();
    run.setStopHook(&Beside::atStop, this);
    startBatch();
    for (;;) {
      reading_ = true;
      const bool end = config_.readNext(readSite_).isEnd();
      reading_ = false;
      if (end) break;
      const std::string_view area = config_.area();
      if (!ReferenceCollector::looksAt(area)) continue;
      add(area, config_.record());
    }
    handOver();
    endWorker();
    handAll();
    run.setStopHook(nullptr, nullptr);
  }

 private:
  static constexpr std::uint32_t kEnded = 0x80000000u;

  Batch& batch(std::uint32_t number) { return batches_[number % kSlots]; }

  void startBatch() {
    Batch& next = batch(filling_);
    next.start = tracker_.state();
    next.inputUsed = 0;
    next.count = 0;
  }

  void add(std::string_view area, std::string_view record) {
    const std::size_t stored = std::max(record.size(), kHeadLength);
    Batch* into = &batch(filling_);
    if (into->inputUsed + kLengthBytes + stored > kInputBytes ||
        (into->count + 1) * kMostPerRecord > kOutputRecords) {
      handOver();
      into = &batch(filling_);
    }
    char* at = into->input + into->inputUsed;
    const auto length = static_cast<std::uint16_t>(record.size());
    std::memcpy(at, &length, kLengthBytes);
    // The record area holds the record padded with blanks.
    std::memcpy(at + kLengthBytes, area.data(), stored);
    into->inputUsed += kLengthBytes + stored;
    ++into->count;
    tracker_.settle(area);
  }

  // Hands the batch being filled to the worker, hands what the worker has
  // done to the sink, and waits for a free batch to fill next.
  void handOver() {
    if (batch(filling_).count == 0) return;
    ++filling_;
    handed_.store(filling_, std::memory_order_release);
    handed_.notify_one();
    std::uint32_t done = done_.load(std::memory_order_acquire);
    while (handedOn_ < done || filling_ - handedOn_ >= kSlots) {
      if (handedOn_ == done) {
        done_.wait(done, std::memory_order_acquire);
        done = done_.load(std::memory_order_acquire);
        continue;
      }
      handOn(batch(handedOn_));
      ++handedOn_;
    }
    startBatch();
  }

  void handOn(const Batch& done) {
    for (std::size_t i = 0; i < done.built; ++i) {
      sink_.put(done.output + i * kXrefLength);
    }
  }

  // The worker ends once it has worked out every batch handed to it.
  void endWorker() {
    if (platform_ == nullptr) return;
    handed_.store(filling_ | kEnded, std::memory_order_release);
    handed_.notify_one();
    platform_->joinThread(&worker_);
    platform_ = nullptr;
  }

  // After endWorker: every batch handed over is worked out.
  void handAll() {
    for (; handedOn_ < filling_; ++handedOn_) handOn(batch(handedOn_));
  }

  static void atStop(void* context) {
    Beside& beside = *static_cast<Beside*>(context);
    beside.endWorker();
    if (!beside.reading_) return;
    beside.reading_ = false;
    // The records read before the failing read reach the sink first.
    beside.handAll();
    Batch& partial = beside.batch(beside.filling_);
    workOut(partial);
    beside.handOn(partial);
  }

  static void work(void* context) {
    Beside& beside = *static_cast<Beside*>(context);
    std::uint32_t next = 0;
    for (;;) {
      std::uint32_t handed = beside.handed_.load(std::memory_order_acquire);
      while ((handed & ~kEnded) == next) {
        if ((handed & kEnded) != 0) return;
        beside.handed_.wait(handed, std::memory_order_acquire);
        handed = beside.handed_.load(std::memory_order_acquire);
      }
      workOut(beside.batch(next));
      ++next;
      beside.done_.store(next, std::memory_order_release);
      beside.done_.notify_one();
    }
  }

  LineFile& config_;
  BuiltRecordSink& sink_;
  CallSite readSite_;
  NoSink noSink_;
  ReferenceCollector tracker_;  // the state after the records added
  std::array<Batch, kSlots> batches_;  // each on its own cache lines
  Platform* platform_ = nullptr;  // while the worker runs
  std::thread worker_;
  bool reading_ = false;  // the run's thread is in a read
  // The run's thread's: the batch it fills, the first not yet handed on.
  std::uint32_t filling_ = 0;
  std::uint32_t handedOn_ = 0;
  // Batches handed to the worker (kEnded: no more come); batches done.
  alignas(64) std::atomic<std::uint32_t> handed_{0};
  alignas(64) std::atomic<std::uint32_t> done_{0};
};

}  // namespace

bool collectBeside(LineFile& config, BuiltRecordSink& sink,
                   const CallSite& readSite) {
  Run& run = config.run();
  std::unique_ptr<Beside> beside(new (std::nothrow)
                                     Beside(config, sink, readSite));
  if (beside == nullptr || !beside->allocate()) return false;
  if (!beside->start(run.platform())) return false;
  beside->read();
  return true;
}

}  // namespace zim::dataxref
