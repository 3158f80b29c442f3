#include "common/sort_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/sort_memory.h"
#include "common/sort_merge.h"
#include "common/sort_run.h"
#include "common/sort_selection.h"
#include "common/sort_work_file.h"

namespace zim {

namespace {

constexpr std::size_t kDefaultBudget = std::size_t{64} << 20;
constexpr std::size_t kMaxChunk = std::size_t{4} << 20;
constexpr std::size_t kMinMergeWays = 3;
// How many records ahead of the one returned from memory are prefetched.
constexpr std::size_t kPrefetchDistance = 8;

// ZIMSORT_MEMORY: digits with an optional K, M or G; 0 when malformed.
std::size_t parseBudget(std::string_view text) {
  std::size_t value = 0;
  std::size_t i = 0;
  constexpr std::size_t kMax = static_cast<std::size_t>(-1);
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::size_t digit = static_cast<std::size_t>(text[i] - '0');
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  if (i == 0) return 0;
  if (i == text.size()) return value;
  if (i + 1 != text.size()) return 0;
  int shift;
  switch (text[i]) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
    default: return 0;
  }
  if (value > (kMax >> shift)) return 0;
  return value << shift;
}

}  // namespace

// Everything one sort owns. Runs are kept in the order they were formed;
// every run takes at least one block, so there are never more runs than
// blocks.
class SortEngine : public RunSink {
 public:
  enum class Phase { kMemory, kSpilling, kFromMemory, kMerging };

  SortEngine(Platform& platform, const SortKey& sortKey, std::size_t maxLength,
             std::size_t blockSize, std::size_t memory, char* buffer)
      : key(sortKey),
        recordMemory(memory),
        compactRecords(CompactStore::fits(sortKey, maxLength)),
        workFile(platform, blockSize),
        writerBuffer(buffer),
        writer(workFile, buffer),
        store(sortKey, memory, std::clamp(memory / 16, blockSize, kMaxChunk)),
        compact(sortKey.span(), memory),
        former(sortKey, writer, *this),
        merger(sortKey) {}
  ~SortEngine() override {
    std::free(writerBuffer);
    std::free(mergeBuffers);
  }

  SortError addRun(const SortRun& run) override {
    if (runCount == SortWorkFile::kMaxBlocks) return SortError::kCapacity;
    runs[runCount++] = run;
    return SortError::kNone;
  }

  SortKey key;
  std::size_t recordMemory;
  // The records in memory are in `compact`, not in `store`.
  bool compactRecords;
  Phase phase = Phase::kMemory;
  std::uint64_t sequence = 0;
  std::size_t nextEntry = 0;
  SortWorkFile workFile;
  char* writerBuffer;
  RunWriter writer;
  RecordStore store;
  CompactStore compact;
  RunFormer former;
  RunMerger merger;
  char* mergeBuffers = nullptr;
  std::size_t runCount = 0;
  SortRun runs[SortWorkFile::kMaxBlocks];
};

SortFile::SortFile(Run& run, std::string_view workName, std::size_t minLength,
                   std::size_t maxLength)
    : FileControl(run, FileKind::kSortFile, Binding::literal(workName)),
      workName_(workName),
      minLength_(minLength),
      maxLength_(maxLength),
      area_(new char[std::max(minLength, maxLength)]) {
  std::memset(area_.get(), ' ', std::max(minLength, maxLength));
}

SortFile::~SortFile() = default;

std::size_t SortFile::memoryBudget(Platform& platform) {
  if (std::optional<std::string> text = platform.getenv("ZIMSORT_MEMORY")) {
    if (std::size_t budget = parseBudget(*text); budget != 0) return budget;
  }
  std::uint64_t physical = platform.physicalMemory();
  if (physical == 0) return kDefaultBudget;
  std::uint64_t quarter = physical / 4;
  constexpr std::uint64_t kMax = static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(std::min(quarter, kMax));
}

std::size_t SortFile::minimumBudget(std::size_t maxLength) {
  return sizeof(SortEngine) +
         (1 + kMinMergeWays) * SortWorkFile::blockSizeFor(maxLength);
}

void SortFile::failSort(std::string_view message, const CallSite& site) {
  if (engine_ != nullptr) engine_->workFile.remove();
  markClosed();
  run_.abortRun(message, site);
}

void SortFile::failError(SortError error, const CallSite& site) {
  switch (error) {
    case SortError::kNoMemory:
      failSort("BQ: Out of memory in SORT/MERGE", site);
    case SortError::kCapacity:
      failSort("BQ: SORT/MERGE capacity exceeded", site);
    case SortError::kRead: {
      FileStatus status = engine_->workFile.readStatus();
      engine_->workFile.remove();
      markClosed();
      fail(status, site);
    }
    case SortError::kWrite:
    case SortError::kNone:
      break;
  }
  failSort("BQ: Error writing SORT/MERGE file", site);
}

void SortFile::requireState(State state, const CallSite& site) {
  if (state_ != state) fail(FileStatus::wrongMode(), site);
}

void SortFile::startSort(std::size_t keyOffset, std::size_t keyLength,
                         CallSite site) {
  requireState(State::kIdle, site);
  if (keyLength == 0 || keyOffset + keyLength > maxLength_ ||
      maxLength_ > 0xFFFF) {
    fail(FileStatus::wrongMode(), site);
  }
  std::size_t budget = memoryBudget(run_.platform());
  std::size_t blockSize = SortWorkFile::blockSizeFor(maxLength_);
  if (budget < minimumBudget(maxLength_)) {
    failError(SortError::kNoMemory, site);
  }
  char* writerBuffer = static_cast<char*>(std::malloc(blockSize));
  if (writerBuffer == nullptr) failError(SortError::kNoMemory, site);
  std::size_t recordMemory = budget - sizeof(SortEngine) - blockSize;
  engine_.reset(new (std::nothrow)
                    SortEngine(run_.platform(), SortKey(keyOffset, keyLength),
                               maxLength_, blockSize, recordMemory,
                               writerBuffer));
  if (engine_ == nullptr) {
    std::free(writerBuffer);
    failError(SortError::kNoMemory, site);
  }
  state_ = State::kInput;
  statistics_ = Statistics{};
  finish(FileStatus::ok(), site);
}

void SortFile::releaseRecord(std::size_t length, CallSite site) {
  requireState(State::kInput, site);
  if (length > maxLength_) fail(FileStatus::wrongMode(), site);
  std::size_t span = engine_->key.span();
  if (length < span) {
    std::memset(area_.get() + length, ' ', span - length);
    length = span;
  }
  std::uint16_t size = static_cast<std::uint16_t>(length);
  std::uint64_t sequence = engine_->sequence++;
  if (engine_->phase == SortEngine::Phase::kMemory) {
    bool held = engine_->compactRecords
                    ? engine_->compact.add(area_.get())
                    : engine_->store.add(area_.get(), size, sequence);
    if (held) {
      finish(FileStatus::ok(), site);
      return;
    }
    spill(site);
  }
  SortError e = engine_->former.add(area_.get(), size, sequence);
  if (e != SortError::kNone) failError(e, site);
  finish(FileStatus::ok(), site);
}

// Memory is full: the records held so far become the first run, and
// replacement selection forms the runs after it.
void SortFile::spill(const CallSite& site) {
  SortEngine& engine = *engine_;
  FileStatus created = engine.workFile.create(std::string(workName_));
  if (!created.isOk()) {
    std::string message = "Error status ";
    message += created.text();
    message += " creating SORT/MERGE file";
    failSort(message, site);
  }
  if (boundName_.empty()) boundName_ = workName_;
  markOpen(OpenMode::kOutput, site);
  if (engine.compactRecords) {
    CompactStore& compact = engine.compact;
    compact.sort();
    char record[CompactStore::kMaxLength];
    std::uint16_t length = static_cast<std::uint16_t>(compact.length());
    for (std::size_t i = 0; i < compact.size(); ++i) {
      compact.copyOut(i, record);
      SortError e = engine.writer.add(record, length);
      if (e != SortError::kNone) failError(e, site);
    }
  } else {
    RecordStore& store = engine.store;
    store.sort();
    for (std::size_t i = 0; i < store.size(); ++i) {
      const MemoryEntry& entry = store.entry(i);
      SortError e = engine.writer.add(entry.record, entry.length());
      if (e != SortError::kNone) failError(e, site);
    }
  }
  SortRun run;
  SortError e = engine.writer.finish(&run);
  if (e == SortError::kNone && run.first != SortWorkFile::kNoBlock) {
    e = engine.addRun(run);
  }
  if (e != SortError::kNone) failError(e, site);
  engine.store.clear();
  engine.compact.clear();
  e = engine.former.start(engine.recordMemory, maxLength_);
  if (e != SortError::kNone) failError(e, site);
  engine.phase = SortEngine::Phase::kSpilling;
}

void SortFile::endInputPhase(CallSite site) {
  requireState(State::kInput, site);
  SortEngine& engine = *engine_;
  if (engine.phase == SortEngine::Phase::kMemory) {
    if (engine.compactRecords) {
      engine.compact.sort();
    } else {
      engine.store.sort();
    }
    engine.phase = SortEngine::Phase::kFromMemory;
  } else {
    SortError e = engine.former.finish();
    if (e != SortError::kNone) failError(e, site);
    engine.former.release();
    statistics_.runs = engine.runCount;
    mergeDown(site);
    engine.phase = SortEngine::Phase::kMerging;
  }
  state_ = State::kOutput;
  finish(FileStatus::ok(), site);
}

// Merges runs until no more are left than merge buffers, then opens the
// final merge that the output side reads. Each step merges consecutive
// runs into one in their place, and only as many as needed, so that most
// records pass through the work file once more at most.
void SortFile::mergeDown(const CallSite& site) {
  SortEngine& engine = *engine_;
  std::size_t blockSize = engine.workFile.blockSize();
  std::size_t ways = std::min({RunMerger::kMaxWays,
                               engine.recordMemory / blockSize,
                               std::max(engine.runCount, kMinMergeWays)});
  while ((engine.mergeBuffers = static_cast<char*>(
              std::malloc(ways * blockSize))) == nullptr) {
    if (ways == kMinMergeWays) failError(SortError::kNoMemory, site);
    ways = std::max(ways / 2, kMinMergeWays);
  }
  std::size_t position = 0;
  while (engine.runCount > ways) {
    std::size_t group = std::min(ways, engine.runCount - ways + 1);
    if (position + group > engine.runCount) position = 0;
    SortError e = engine.merger.open(engine.workFile, engine.runs + position,
                                     group, engine.mergeBuffers);
    while (e == SortError::kNone && !engine.merger.atEnd()) {
      e = engine.writer.add(engine.merger.record(), engine.merger.length());
      if (e == SortError::kNone) e = engine.merger.advance();
    }
    SortRun merged;
    if (e == SortError::kNone) e = engine.writer.finish(&merged);
    if (e != SortError::kNone) failError(e, site);
    engine.runs[position] = merged;
    std::copy(engine.runs + position + group, engine.runs + engine.runCount,
              engine.runs + position + 1);
    engine.runCount -= group - 1;
    ++position;
    ++statistics_.merges;
  }
  SortError e = engine.merger.open(engine.workFile, engine.runs,
                                   engine.runCount, engine.mergeBuffers);
  if (e != SortError::kNone) failError(e, site);
}

void SortFile::deliver(const char* record, std::uint16_t length,
                       const CallSite& site) {
  std::memcpy(area_.get(), record, length);
  fillReturned(length, site);
}

void SortFile::fillReturned(std::uint16_t length, const CallSite& site) {
  if (length < minLength_) {
    std::memset(area_.get() + length, ' ', minLength_ - length);
  }
  lastLength_ = length;
  finish(FileStatus::ok(), site);
}

FileStatus SortFile::returnRecord(CallSite site) {
  requireState(State::kOutput, site);
  SortEngine& engine = *engine_;
  if (engine.phase == SortEngine::Phase::kFromMemory) {
    if (engine.compactRecords) {
      if (engine.nextEntry == engine.compact.size()) {
        return finish(FileStatus::endOfData(), site);
      }
      engine.compact.copyOut(engine.nextEntry++, area_.get());
      fillReturned(static_cast<std::uint16_t>(engine.compact.length()), site);
      return status_;
    }
    RecordStore& store = engine.store;
    if (engine.nextEntry == store.size()) {
      return finish(FileStatus::endOfData(), site);
    }
    // The records lie in release order, not in key order: the one taken a
    // few calls from now is brought into the cache meanwhile.
    if (engine.nextEntry + kPrefetchDistance < store.size()) {
      __builtin_prefetch(
          store.entry(engine.nextEntry + kPrefetchDistance).record);
    }
    const MemoryEntry& entry = store.entry(engine.nextEntry++);
    deliver(entry.record, entry.length(), site);
    return status_;
  }
  if (engine.merger.atEnd()) return finish(FileStatus::endOfData(), site);
  deliver(engine.merger.record(), engine.merger.length(), site);
  SortError e = engine.merger.advance();
  if (e != SortError::kNone) failError(e, site);
  return status_;
}

void SortFile::endSort(CallSite site) {
  requireState(State::kOutput, site);
  engine_->workFile.remove();
  markClosed();
  engine_.reset();
  state_ = State::kIdle;
  finish(FileStatus::ok(), site);
}

void SortFile::closeAtStop(const CallSite&) {
  if (engine_ != nullptr) engine_->workFile.close();
  markClosed();
}

}  // namespace zim
