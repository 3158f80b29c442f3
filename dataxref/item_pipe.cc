// SPDX-License-Identifier: MIT

#include "dataxref/item_pipe.h"

#include <cstring>

namespace zim::dataxref {

// An item is never split: when header and bytes would pass the end of the batch, handOver() moves
// on and resets fill_, so the item opens the next batch at offset 0.
void ItemPipe::take(std::string_view bytes, const CallSite& site) {
  const std::size_t size = sizeof(Header) + bytes.size();
  if (fill_ + size > kBatchBytes && !handOver()) return;
  if (stopped()) return;
  char* at = batch(filling_) + fill_;
  const Header header{site.file_name(), site.line(),
                      static_cast<std::uint32_t>(bytes.size())};
  // Copied rather than assigned because items of odd lengths leave the following headers
  // unaligned.
  std::memcpy(at, &header, sizeof header);
  std::memcpy(at + sizeof header, bytes.data(), bytes.size());
  fill_ += size;
}

bool ItemPipe::handOver() {
  // The size must be stored before handed_ is: the release store publishes it, with the batch's
  // bytes, to next().
  used_[filling_ % kBatches] = fill_;
  ++filling_;
  fill_ = 0;
  handed_.store(filling_, std::memory_order_release);
  handed_.notify_one();
  // Room for the next batch: fewer than kBatches handed over and not yet
  // written.
  std::uint32_t written = written_.load(std::memory_order_acquire);
  // With batches 0 to 3 handed over and none written, 4 - 0 >= 4 waits; once written is 1, batch 4
  // reuses slot 0.
  while ((written & kEnded) == 0 && filling_ - written >= kBatches) {
    written_.wait(written, std::memory_order_acquire);
    written = written_.load(std::memory_order_acquire);
  }
  return (written & kEnded) == 0;
}

void ItemPipe::close() {
  if (fill_ > 0) {
    used_[filling_ % kBatches] = fill_;
    ++filling_;
    fill_ = 0;
  }
  handed_.store(filling_ | kEnded, std::memory_order_release);
  handed_.notify_one();
}

bool ItemPipe::next(Item* item) {
  // A finished batch is given back only on the call after its last item, since item->bytes points
  // into it.
  if (holding_ && taken_ == used_[taking_ % kBatches]) {
    holding_ = false;
    ++taking_;
    written_.store(taking_, std::memory_order_release);
    written_.notify_one();
  }
  if (!holding_) {
    std::uint32_t handed = handed_.load(std::memory_order_acquire);
    // The count is compared without kEnded, so batches handed over before or with close() are
    // still taken before false is returned.
    while ((handed & ~kEnded) == taking_) {
      if ((handed & kEnded) != 0) return false;
      handed_.wait(handed, std::memory_order_acquire);
      handed = handed_.load(std::memory_order_acquire);
    }
    holding_ = true;
    taken_ = 0;
  }
  const char* at = batch(taking_) + taken_;
  Header header;
  std::memcpy(&header, at, sizeof header);
  item->bytes = {at + sizeof header, header.length};
  item->file = header.file;
  item->line = header.line;
  taken_ += sizeof header + header.length;
  return true;
}

void ItemPipe::stop() {
  written_.store(taking_ | kEnded, std::memory_order_release);
  written_.notify_one();
}

}  // namespace zim::dataxref
