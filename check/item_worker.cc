// SPDX-License-Identifier: MIT
#include "check/item_worker.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/config_record.h"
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
  for (unsigned i = 0; i < threadsWanted_; ++i) {
    parts_.push_back(std::make_unique<Part>());
  }
}

void ItemWorker::startThreads() {
  started_ = true;
  for (unsigned i = 0; i < threadsWanted_; ++i) {
    // A thread that cannot be had (a limit on processes or on address
    // space) leaves the work to the others, or to the reading thread.
    try {
      threads_.emplace_back([this, i] { work(*parts_[i]); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ItemWorker::~ItemWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void ItemWorker::take(std::string_view area, std::string_view record,
                      std::uint32_t line) {
  if (!dataxref::ReferenceCollector::looksAt(area)) return;
  const std::size_t areaLength = std::max(record.size(), kNamedArea);
  const std::size_t offset = filling_.bytes.size();
  filling_.bytes.resize(offset + areaLength);
  std::memcpy(filling_.bytes.data() + offset, area.data(), areaLength);
  filling_.entries.push_back({static_cast<std::uint32_t>(offset),
                              static_cast<std::uint32_t>(record.size()),
                              static_cast<std::uint32_t>(areaLength), line});
  if (filling_.bytes.size() >= batchBytes_) handOver(false);
}

void ItemWorker::handOver(bool last) {
  filling_.number = handed_++;
  if (!started_ && !last) startThreads();
  if (threads_.empty()) {
    addUp(*parts_[0], workOut(filling_, *parts_[0]));
    ++nextToAdd_;
    filling_.bytes.clear();
    filling_.entries.clear();
    return;
  }
  Batch next;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kMaxWaiting; });
    waiting_.push_back(std::move(filling_));
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  changed_.notify_all();
  next.bytes.clear();
  next.entries.clear();
  filling_ = std::move(next);
}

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
  return usage_;
}

char ItemWorker::workOut(const Batch& batch, Part& part) {
  for (ItemUsage& usage : part.begun) usage.clear();
  part.rest.clear();
  ItemReferences from0(part.begun[0], kSections[0]);
  ItemReferences from1(part.begun[1], kSections[1]);
  ItemReferences from2(part.begun[2], kSections[2]);
  bool joined = false;
  for (const Batch::Entry& e : batch.entries) {
    const char* at = batch.bytes.data() + e.offset;
    const std::string_view area(at, e.areaLength);
    const std::string_view record(at, e.length);
    from0.take(area, record, e.line);
    if (joined) continue;
    from1.take(area, record, e.line);
    from2.take(area, record, e.line);
    if (from0.section() == from1.section() &&
        from0.section() == from2.section()) {
      joined = true;
      from0.sendTo(part.rest);
    }
  }
  return joined ? from0.section() : '\0';
}

void ItemWorker::addUp(const Part& part, char left) {
  usage_.add(part.begun[indexOf(section_)]);
  usage_.add(part.rest);
  if (left != '\0') section_ = left;
}

void ItemWorker::work(Part& part) {
  for (;;) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
      if (stop_ || waiting_.empty()) return;
      batch = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    const char left = workOut(batch, part);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock,
                    [&] { return nextToAdd_ == batch.number || stop_; });
      if (stop_) return;
    }
    // Only the thread whose batch is next adds to the usage.
    addUp(part, left);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++nextToAdd_;
      spare_.push_back(std::move(batch));
    }
    changed_.notify_all();
  }
}

}  // namespace zim::check
