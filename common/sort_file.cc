#include "common/sort_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zim {

// Provisional engine: every record in memory, ordered by a stable sort.
class SortEngine {
 public:
  std::size_t keyOffset = 0;
  std::size_t keyLength = 0;
  std::vector<std::string> records;
  std::size_t next = 0;
  bool output = false;
};

SortFile::SortFile(Run& run, std::string_view workName, std::size_t minLength,
                   std::size_t maxLength)
    : FileControl(run, FileKind::kSortFile, Binding::literal(workName)),
      workName_(workName),
      minLength_(minLength),
      maxLength_(maxLength),
      area_(new char[maxLength]) {
  std::memset(area_.get(), ' ', maxLength_);
}

SortFile::~SortFile() = default;

std::size_t SortFile::memoryBudget(Platform& platform) {
  std::uint64_t physical = platform.physicalMemory();
  return physical == 0 ? (64u << 20) : static_cast<std::size_t>(physical / 4);
}

void SortFile::startSort(std::size_t keyOffset, std::size_t keyLength,
                         CallSite) {
  engine_ = std::make_unique<SortEngine>();
  engine_->keyOffset = keyOffset;
  engine_->keyLength = keyLength;
}

void SortFile::releaseRecord(std::size_t length, CallSite) {
  std::size_t span = engine_->keyOffset + engine_->keyLength;
  if (length < span) {
    std::memset(area_.get() + length, ' ', span - length);
    length = span;
  }
  engine_->records.emplace_back(area_.get(), length);
}

void SortFile::endInputPhase(CallSite) {
  std::size_t off = engine_->keyOffset, len = engine_->keyLength;
  std::stable_sort(engine_->records.begin(), engine_->records.end(),
                   [off, len](const std::string& a, const std::string& b) {
                     return std::memcmp(a.data() + off, b.data() + off, len) <
                            0;
                   });
  engine_->output = true;
}

FileStatus SortFile::returnRecord(CallSite site) {
  if (engine_->next >= engine_->records.size()) {
    return finish(FileStatus::endOfData(), site);
  }
  const std::string& r = engine_->records[engine_->next++];
  std::memcpy(area_.get(), r.data(), r.size());
  if (r.size() < minLength_) {
    std::memset(area_.get() + r.size(), ' ', minLength_ - r.size());
  }
  lastLength_ = static_cast<std::uint16_t>(r.size());
  return finish(FileStatus::ok(), site);
}

void SortFile::endSort(CallSite) { engine_.reset(); }

void SortFile::closeAtStop() {}

}  // namespace zim
