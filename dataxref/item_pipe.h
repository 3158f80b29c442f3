// SPDX-License-Identifier: MIT
// ItemPipe: console items handed from the thread that shows them to the
// thread that writes them, in their order, each with its call site. The
// showing side is an ItemSink (of a diverted Console): its items are
// gathered into batches, a batch handed over when the next item finds it
// full, so the two sides meet once a batch, not once an item; at most
// kBatches are filled and not yet written, and a showing side that finds
// them all so waits. The writing side takes the items one at a time.
//
// Either side can end it: the showing side with close() after its last
// item, the writing side with stop(), after which every item shown is
// dropped, a showing side that waits for room goes on at once, and
// stopped() tells the showing side to end. One thread shows, one writes.

#ifndef DATAXREF_ITEM_PIPE_H_
#define DATAXREF_ITEM_PIPE_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/call_site.h"
#include "common/console.h"

namespace zim::dataxref {

class ItemPipe : public ItemSink {
 public:
  static constexpr std::size_t kBatchBytes = 16384;
  static constexpr std::size_t kBatches = 4;

  // One item as it was shown.
  struct Item {
    std::string_view bytes;
    const char* file = nullptr;
    unsigned line = 0;
    CallSite site() const { return CallSite::current(file, line); }
  };

 private:
  struct Header {
    const char* file;
    std::uint32_t line;
    std::uint32_t length;
  };

 public:
  // The longest item a batch holds: a showing side hands over none longer.
  static constexpr std::size_t kMaxItem = kBatchBytes - sizeof(Header);

  ItemPipe() = default;
  ItemPipe(const ItemPipe&) = delete;
  ItemPipe& operator=(const ItemPipe&) = delete;

  // The showing side: an item of at most kMaxItem bytes; after stop()
  // nothing.
  void take(std::string_view bytes, const CallSite& site) override;
  // The showing side: no more items; those still in the last batch go.
  void close();
  // Whether the writing side has stopped.
  bool stopped() const {
    return (written_.load(std::memory_order_acquire) & kEnded) != 0;
  }

  // The writing side: the next item, waited for; false when the showing
  // side has closed and every item has been taken. The item's bytes stay
  // until the next call.
  bool next(Item* item);
  // The writing side: takes no more.
  void stop();

 private:
  static constexpr std::uint32_t kEnded = 0x80000000u;

  // Hands the batch being filled over and waits for room for the next
  // one; false when the writing side has stopped.
  bool handOver();
  char* batch(std::uint32_t number) {
    return batches_.data() + (number % kBatches) * kBatchBytes;
  }

  std::array<char, kBatchBytes * kBatches> batches_;
  std::array<std::size_t, kBatches> used_{};  // bytes in each batch
  // The showing side's: the batch it fills and how far.
  std::uint32_t filling_ = 0;
  std::size_t fill_ = 0;
  // The writing side's: the batch it takes from and where.
  std::uint32_t taking_ = 0;
  std::size_t taken_ = 0;
  bool holding_ = false;  // a batch is being taken from
  // Batches handed over, kEnded when closed; batches written, kEnded
  // when stopped.
  std::atomic<std::uint32_t> handed_{0};
  std::atomic<std::uint32_t> written_{0};
};

}  // namespace zim::dataxref

#endif  // DATAXREF_ITEM_PIPE_H_
