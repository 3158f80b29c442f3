// SPDX-License-Identifier: MIT

#include "common/sort_compact_store.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

#include "common/byte_words.h"
#include "common/sort_radix.h"

namespace zim {

namespace {

constexpr std::size_t kFirstEntries = 1024;
// The table grows in whole pages (512 entries are 3 pages), so that a
// mapped table holds no more than it asked for.
constexpr std::size_t kEntriesPerGrain = 512;
constexpr std::size_t kSmallSpread = 32;
// A table of this many entries or more is ordered beside the reader; its
// split leaves at most kMostParts parts for the second thread, and orders
// any more on the spot.
constexpr std::size_t kBesideFrom = 65536;
constexpr std::size_t kMostParts = 4096;
// A part of the table that grows by this many bytes or more has its pages
// touched ahead, a step at a time.
constexpr std::size_t kAheadFrom = std::size_t{1} << 20;
constexpr std::size_t kAheadStep = std::size_t{256} << 10;
// The pages touched ahead lie at most so far past the entries, so that the
// table holds little more memory than its entries need.
constexpr std::size_t kAheadLead = std::size_t{8} << 20;
constexpr std::size_t kPage = 4096;
// The counts of the first two bytes are kept from this many entries on.
constexpr std::size_t kPairsFrom = kBesideFrom;
constexpr std::size_t kPairs = 65536;

bool compactLess(const CompactStore::Entry& a, const CompactStore::Entry& b) {
  if (a.word[0] != b.word[0]) return a.word[0] < b.word[0];
  if (a.word[1] != b.word[1]) return a.word[1] < b.word[1];
  return a.word[2] < b.word[2];
}

// Byte `i` of a word that holds byte `i` of the record.
unsigned byteOf(std::uint64_t word, std::size_t i) {
  return static_cast<unsigned>(word >> (56 - 8 * (i % 8))) & 0xFF;
}

// One pass over the `count` entries counts their byte at `index` into
// `sizes` and finds which bits differ anywhere. True when that byte tells
// them apart; otherwise `index` moves on to the first byte at which any
// two differ (or to `stop`), so bytes equal in every entry are passed over
// at once, and the result is false.
bool countByteAt(const CompactStore::Entry* entries, std::size_t count,
                 std::size_t& index, std::size_t stop,
                 std::size_t (&sizes)[256]) {
  std::fill(sizes, sizes + 256, std::size_t{0});
  std::uint64_t differ[3] = {0, 0, 0};
  const CompactStore::Entry first = entries[0];
  const std::size_t word = index / 8;
  for (std::size_t i = 0; i < count; ++i) {
    const CompactStore::Entry& e = entries[i];
    ++sizes[byteOf(e.word[word], index)];
    differ[0] |= e.word[0] ^ first.word[0];
    differ[1] |= e.word[1] ^ first.word[1];
    differ[2] |= e.word[2] ^ first.word[2];
  }
  if (sizes[byteOf(first.word[word], index)] != count) return true;
  std::size_t next = stop;
  for (std::size_t w = index / 8; w < 3 && next == stop; ++w) {
    if (differ[w] != 0) {
      next = 8 * w + static_cast<std::size_t>(std::countl_zero(differ[w])) / 8;
    }
  }
  index = std::max(index + 1, std::min(next, stop));
  return false;
}

// Orders the `count` entries at `from`, using the same number at `to` as
// room: the sort's spreading radix order, with the counting step that
// passes over bytes equal in all entries across the three words. `index`
// is the first byte not known to be equal in all entries, `stop` the
// record's length. The ordered entries end in the table that `home`
// names: `from` when home is true, else `to`.
void spreadSort(CompactStore::Entry* from, CompactStore::Entry* to,
                std::size_t count, std::size_t index, std::size_t stop,
                bool home) {
  zim::spreadSortBy(
      from, to, count, index, stop, home,
      [](const CompactStore::Entry& e, std::size_t i) {
        return byteOf(e.word[i / 8], i);
      },
      [stop](const CompactStore::Entry* entries, std::size_t n,
             std::size_t& i, std::size_t(&sizes)[256]) {
        return countByteAt(entries, n, i, stop, sizes);
      },
      compactLess,
      // Equal in every byte up to the record's length: identical records.
      [](CompactStore::Entry*, CompactStore::Entry*) {});
}

// A part of the table that the second thread spreads: `size` entries from
// `begin` on, all equal in their bytes before `index`.
struct OrderPart {
  std::size_t begin;
  std::size_t size;
  std::size_t index;
};

// The parts put aside to be spread later, in table order.
struct PartList {
  OrderPart* parts;  // room for kMostParts
  std::size_t count;
};

// Orders the `count` entries at `begin` from byte `index` on. A part of
// more than `most` entries is split in place, by its first byte that is
// not the same in all of them, into buckets that are ordered the same
// way; a part of `most` or fewer is spread through `spare`, which has room
// for `most` entries. So the spare table is a fraction of the table.
//
// With a list `later`, a part of `most` or fewer entries is put in it
// instead, while it has room (`begin` is then at `offset` in the table),
// and spread on the spot once it is full.
void partitionSort(CompactStore::Entry* begin, std::size_t count,
                   std::size_t index, std::size_t stop,
                   CompactStore::Entry* spare, std::size_t most,
                   PartList* later = nullptr, std::size_t offset = 0) {
  if (count <= most) {
    if (later != nullptr && later->count < kMostParts) {
      later->parts[later->count++] = {offset, count, index};
    } else {
      spreadSort(begin, spare, count, index, stop, true);
    }
    return;
  }
  std::size_t sizes[256];
  for (;;) {
    if (index >= stop) return;  // identical records
    if (countByteAt(begin, count, index, stop, sizes)) break;
  }
  CompactStore::Entry* next[256];
  CompactStore::Entry* last[256];
  CompactStore::Entry* at = begin;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += sizes[b];
    last[b] = at;
  }
  const std::size_t word = index / 8;
  for (int b = 0; b < 256; ++b) {
    while (next[b] != last[b]) {
      CompactStore::Entry moving = *next[b];
      unsigned home = byteOf(moving.word[word], index);
      while (home != static_cast<unsigned>(b)) {
        std::swap(moving, *next[home]++);
        home = byteOf(moving.word[word], index);
      }
      *next[b]++ = moving;
    }
  }
  std::size_t from = 0;
  for (int b = 0; b < 256; ++b) {
    if (sizes[b] > 1) {
      partitionSort(begin + from, sizes[b], index + 1, stop, spare, most,
                    later, offset + from);
    }
    from += sizes[b];
  }
}

// partitionSort of a whole table of `count` entries whose records are at
// least two bytes long, when `ends` holds the counts of their first two
// bytes (counter b0 * 256 + b1): those two bytes split it in one pass,
// without counting, and each bucket goes on from byte 2. `ends` ends as
// the buckets' ends; `next` is room for as many counters, `unplaced` for
// as many bucket numbers.
void splitByPairs(CompactStore::Entry* begin, std::size_t count,
                  std::size_t stop, CompactStore::Entry* spare,
                  std::size_t most, PartList* later, std::uint32_t* ends,
                  std::uint32_t* next, std::uint16_t* unplaced) {
  if (count <= most) {
    partitionSort(begin, count, 0, stop, spare, most, later);
    return;
  }
  std::uint32_t at = 0;
  std::size_t open = 0;
  for (std::size_t k = 0; k < kPairs; ++k) {
    next[k] = at;
    at += ends[k];
    if (ends[k] != 0) unplaced[open++] = static_cast<std::uint16_t>(k);
    ends[k] = at;
  }
  // Sweeps over the buckets not yet whole: each entry met goes to the next
  // free place of its own bucket, and what stood there takes its place.
  // The entries a sweep meets lie one after the other and the places they
  // go to are known from their own bytes, so many moves are under way at
  // once, where following one entry to the next waits for each in turn.
  // Once one bucket alone is not whole, every entry left in it is its own.
  while (open > 1) {
    std::size_t still = 0;
    for (std::size_t u = 0; u < open; ++u) {
      const std::size_t k = unplaced[u];
      const std::uint32_t end = ends[k];
      for (std::uint32_t i = next[k]; i < end; ++i) {
        const std::size_t home = begin[i].word[0] >> 48;
        std::swap(begin[i], begin[next[home]++]);
      }
      if (next[k] != end) unplaced[still++] = static_cast<std::uint16_t>(k);
    }
    open = still;
  }
  std::size_t from = 0;
  for (std::size_t k = 0; k < kPairs; ++k) {
    const std::size_t size = ends[k] - from;
    if (size > 1) {
      partitionSort(begin + from, size, 2, stop, spare, most, later, from);
    }
    from = ends[k];
  }
}

// Orders the `count` entries of a table as partitionSort does, by
// splitByPairs when `pairs` holds the counts of their first two bytes and
// `room`, what the limit leaves free, takes a second set of counters. The
// counts are gone afterwards.
void splitTable(CompactStore::Entry* entries, std::size_t count,
                std::size_t stop, SortBuffer& pairs, std::size_t room,
                CompactStore::Entry* spare, std::size_t most,
                PartList* later) {
  SortBuffer next;
  const std::size_t bytes =
      kPairs * (sizeof(std::uint32_t) + sizeof(std::uint16_t));
  if (pairs.size() != 0 && stop >= 2 && room >= bytes && next.resize(bytes)) {
    std::uint32_t* counters = next.as<std::uint32_t>();
    splitByPairs(entries, count, stop, spare, most, later,
                 pairs.as<std::uint32_t>(), counters,
                 reinterpret_cast<std::uint16_t*>(counters + kPairs));
  } else {
    partitionSort(entries, count, 0, stop, spare, most, later);
  }
  pairs.release();
}

}  // namespace

// The spare table and the parts of an order beside the reader, the thread
// that spreads them, and how far the table is in its order.
struct CompactStore::Beside {
  explicit Beside(Platform* platform) : spare(platform), parts(platform) {}

  SortBuffer spare;
  SortBuffer parts;  // partCount OrderParts
  std::size_t partCount = 0;
  // What the thread orders: the table and the length of a key.
  Entry* entries = nullptr;
  std::size_t count = 0;
  std::size_t stop = 0;
  std::thread thread;  // joined by finishOrder
  // The entries before it are in their final places.
  std::atomic<std::size_t> ordered{0};

  // Orders the parts one after the other, telling after each how far the
  // table is in its order.
  static void spreadParts(void* context);
};

// The pages of the table's bytes [from, to) touched one after the other on
// a second thread, up to `allowed`, which add moves on as it goes: add
// writes past `from` only below `touched`, and the thread writes only at or
// past it, so that the two never meet.
struct CompactStore::Ahead {
  char* table = nullptr;
  std::size_t to = 0;
  std::atomic<std::size_t> touched{0};
  std::atomic<std::size_t> allowed{0};  // SIZE_MAX: the thread is to end
  std::thread thread;

  static void touch(void* context) {
    Ahead& ahead = *static_cast<Ahead*>(context);
    std::size_t at = ahead.touched.load(std::memory_order_relaxed);
    while (at < ahead.to) {
      const std::size_t allowed = ahead.allowed.load(std::memory_order_acquire);
      if (allowed == SIZE_MAX) return;
      if (at >= allowed) {
        ahead.allowed.wait(allowed, std::memory_order_acquire);
        continue;
      }
      const std::size_t next = std::min(ahead.to, at + kAheadStep);
      // The bytes past the table's entries are no entry's: a write of a
      // zero makes the page without changing what it holds for add.
      for (std::size_t page = at; page < next; page += kPage) {
        ahead.table[page] = 0;
      }
      at = next;
      ahead.touched.store(at, std::memory_order_release);
      ahead.touched.notify_one();
    }
    // Every page is touched: the thread waits to be ended, so that a run
    // that stops before the store is done never leaves behind a thread
    // that has ended without being joined.
    for (std::size_t allowed = ahead.allowed.load(std::memory_order_acquire);
         allowed != SIZE_MAX;
         allowed = ahead.allowed.load(std::memory_order_acquire)) {
      ahead.allowed.wait(allowed, std::memory_order_acquire);
    }
  }
};

CompactStore::CompactStore(std::size_t length, std::size_t limit,
                           Platform* platform)
    : length_(length), limit_(limit), platform_(platform),
      entries_(platform) {}

CompactStore::~CompactStore() {
  finishAhead();
  finishOrder();
}

void CompactStore::touchAhead() {
  // From the page after the one that the next entry ends in.
  const std::size_t from =
      ((count_ + 1) * sizeof(Entry) + kPage - 1) / kPage * kPage;
  writable_ = from;
  if (from + kAheadFrom > entries_.size() || !threadsAllowed()) return;
  ahead_.reset(new (std::nothrow) Ahead);
  if (ahead_ == nullptr) return;
  ahead_->table = entries_.data();
  ahead_->to = entries_.size();
  ahead_->touched.store(from, std::memory_order_relaxed);
  ahead_->allowed.store(from + kAheadLead, std::memory_order_relaxed);
  if (!platform_->startThread(&ahead_->thread, &Ahead::touch, ahead_.get())) {
    ahead_.reset();
  }
}

void CompactStore::waitAhead(std::size_t end) {
  // The lead moves on a step at a time, so the thread stays ahead.
  ahead_->allowed.store(end + kAheadLead, std::memory_order_release);
  ahead_->allowed.notify_one();
  std::size_t touched = ahead_->touched.load(std::memory_order_acquire);
  while (touched < end) {
    ahead_->touched.wait(touched, std::memory_order_acquire);
    touched = ahead_->touched.load(std::memory_order_acquire);
  }
  writable_ = std::min(touched, end + kAheadStep);
}

void CompactStore::finishAhead() {
  if (ahead_ == nullptr) return;
  ahead_->allowed.store(SIZE_MAX, std::memory_order_release);
  ahead_->allowed.notify_one();
  platform_->joinThread(&ahead_->thread);
  ahead_.reset();
  writable_ = 0;
}

void CompactStore::finishOrder() {
  if (beside_ == nullptr) return;
  platform_->joinThread(&beside_->thread);
  beside_.reset();
}

bool CompactStore::orderBeside(std::size_t most) {
  // The spare table and the list of parts both within the limit.
  const std::size_t need =
      most * sizeof(Entry) + kMostParts * sizeof(OrderPart);
  if (limit_ - entries_.size() < need) return false;
  if (limit_ - held() < need) pairs_.release();
  beside_.reset(new (std::nothrow) Beside(platform_));
  if (beside_ == nullptr) return false;
  Beside& beside = *beside_;
  if (!beside.spare.resize(most * sizeof(Entry)) ||
      !beside.parts.resize(kMostParts * sizeof(OrderPart))) {
    beside_.reset();
    return false;
  }
  Entry* entries = entries_.as<Entry>();
  Entry* spare = beside.spare.as<Entry>();
  OrderPart* parts = beside.parts.as<OrderPart>();
  PartList later{parts, 0};
  splitTable(entries, count_, length_, pairs_, limit_ - held() - need, spare,
             most, &later);
  beside.partCount = later.count;
  beside.entries = entries;
  beside.count = count_;
  beside.stop = length_;
  if (!platform_->startThread(&beside.thread, &Beside::spreadParts, &beside)) {
    Beside::spreadParts(&beside);
  }
  return true;
}

void CompactStore::Beside::spreadParts(void* context) {
  Beside& beside = *static_cast<Beside*>(context);
  const OrderPart* parts = beside.parts.as<OrderPart>();
  Entry* spare = beside.spare.as<Entry>();
  for (std::size_t p = 0; p < beside.partCount; ++p) {
    const OrderPart& part = parts[p];
    spreadSort(beside.entries + part.begin, spare, part.size, part.index,
               beside.stop, true);
    beside.ordered.store(part.begin + part.size, std::memory_order_release);
    beside.ordered.notify_all();
  }
  beside.ordered.store(beside.count, std::memory_order_release);
  beside.ordered.notify_all();
}

std::size_t CompactStore::addRecords(const char* records, std::size_t count,
                                     std::uint16_t length) {
  std::size_t i = 0;
  while (i < count) {
    // One record as add takes it, growing the table, waiting for the pages
    // ahead or starting the counts when it must;
    if (!CompactStore::add(records + i * length, length)) return i;
    ++i;
    // then as many as need none of that, in one run.
    std::size_t room = entries_.size() / sizeof(Entry) - count_;
    if (ahead_ != nullptr) {
      room = std::min(room, writable_ / sizeof(Entry) -
                                std::min(count_, writable_ / sizeof(Entry)));
    }
    if (pairs_.size() == 0 && count_ < kPairsFrom) {
      room = std::min(room, kPairsFrom - 1 - count_);
    }
    const std::size_t run = std::min(room, count - i);
    Entry* entries = entries_.as<Entry>() + count_;
    if (pairs_.size() != 0) {
      std::uint32_t* pairs = pairs_.as<std::uint32_t>();
      for (std::size_t k = 0; k < run; ++k) {
        encode(records + (i + k) * length, entries[k]);
        ++pairs[entries[k].word[0] >> 48];
      }
    } else {
      for (std::size_t k = 0; k < run; ++k) {
        encode(records + (i + k) * length, entries[k]);
      }
    }
    count_ += run;
    i += run;
  }
  return i;
}

void CompactStore::encode(const char* record, Entry& entry) const {
  std::uint64_t words[3] = {0, 0, 0};
  if (length_ >= 8) {
    // Whole words as they stand, and the last part of one as the top
    // bytes of the record's last 8: no copy whose bytes are read back.
    const std::size_t whole = length_ / 8;
    for (std::size_t w = 0; w < whole; ++w) {
      words[w] = loadBigEndian(record + 8 * w);
    }
    if (const std::size_t rest = length_ % 8; rest != 0) {
      words[whole] = loadBigEndian(record + length_ - 8) << (8 * (8 - rest));
    }
  } else {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, record, length_);
    words[0] = loadBigEndian(bytes);
  }
  for (int w = 0; w < 3; ++w) entry.word[w] = words[w];
}

bool CompactStore::add(const char* record, std::uint16_t) {
  finishOrder();
  const std::size_t end = (count_ + 1) * sizeof(Entry);
  if (end > entries_.size() && !grow()) return false;
  if (end > writable_ && ahead_ != nullptr) waitAhead(end);
  Entry& entry = entries_.as<Entry>()[count_++];
  encode(record, entry);
  if (pairs_.size() != 0) {
    ++pairs_.as<std::uint32_t>()[entry.word[0] >> 48];
  } else if (count_ == kPairsFrom) {
    countPairs();
  }
  return true;
}

void CompactStore::countPairs() {
  // Counters of 32 bits, within the limit.
  constexpr std::size_t bytes = kPairs * sizeof(std::uint32_t);
  if (limit_ / sizeof(Entry) > UINT32_MAX ||
      limit_ - entries_.size() < bytes || !pairs_.resize(bytes)) {
    return;
  }
  std::uint32_t* pairs = pairs_.as<std::uint32_t>();
  std::fill(pairs, pairs + kPairs, std::uint32_t{0});
  const Entry* entries = entries_.as<Entry>();
  for (std::size_t i = 0; i < count_; ++i) ++pairs[entries[i].word[0] >> 48];
}


bool CompactStore::grow() {
  // The table grows by doubling, as far as the limit allows.
  std::size_t capacity = entries_.size() / sizeof(Entry);
  std::size_t room = (limit_ - entries_.size()) / sizeof(Entry);
  // When the machine cannot give that much, less will do.
  std::size_t more = std::min(std::max(capacity, kFirstEntries), room);
  // The counts of the first two bytes give way to the table.
  if ((capacity + more) * sizeof(Entry) + pairs_.size() > limit_) {
    pairs_.release();
  }
  // The table may move: the pages are touched ahead afresh.
  finishAhead();
  for (more -= more % kEntriesPerGrain; more > 0;
       more = more / 2 - more / 2 % kEntriesPerGrain) {
    if (entries_.resize((capacity + more) * sizeof(Entry))) {
      touchAhead();
      return true;
    }
  }
  return false;
}

std::string_view CompactStore::read(std::size_t i, char* scratch) const {
  if (beside_ != nullptr) {
    // Entry i may still be on its way to its place.
    std::size_t ordered = beside_->ordered.load(std::memory_order_acquire);
    while (ordered <= i) {
      beside_->ordered.wait(ordered, std::memory_order_acquire);
      ordered = beside_->ordered.load(std::memory_order_acquire);
    }
  }
  unsigned char bytes[kMaxLength];
  const Entry& entry = entries_.as<Entry>()[i];
  for (int w = 0; w < 3; ++w) storeBigEndian(entry.word[w], bytes + 8 * w);
  std::memcpy(scratch, bytes, length_);
  return {scratch, length_};
}

void CompactStore::order() {
  finishAhead();
  finishOrder();
  if (count_ < 2) return;
  Entry* entries = entries_.as<Entry>();
  // With room left in the limit for a spare table of an eighth of the
  // entries, the large parts are split in place and the rest spread
  // through it; else everything is ordered in place.
  const std::size_t most = std::max(count_ / 8, kSmallSpread);
  if (limit_ - entries_.size() >= most * sizeof(Entry)) {
    if (limit_ - held() < most * sizeof(Entry)) pairs_.release();
    if (threadsAllowed() && count_ >= kBesideFrom && orderBeside(most)) {
      return;
    }
    SortBuffer spare(platform_);
    if (spare.resize(most * sizeof(Entry))) {
      splitTable(entries, count_, length_, pairs_,
                 limit_ - held() - most * sizeof(Entry), spare.as<Entry>(),
                 most, nullptr);
      return;
    }
  }
  // Past the record's length every byte is zero in every entry.
  radixSort(entries, entries + count_, 0, length_,
            [](const Entry& e, std::size_t index) {
              return byteOf(e.word[index / 8], index);
            },
            [](const Entry& e) { return e.word[0]; }, compactLess);
}

void CompactStore::dropRecords() {
  finishAhead();
  finishOrder();
  count_ = 0;
  pairs_.release();
}

void CompactStore::clear() {
  finishAhead();
  finishOrder();
  entries_.release();
  count_ = 0;
  pairs_.release();
}

}  // namespace zim
