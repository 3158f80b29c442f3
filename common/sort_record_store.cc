#include "common/sort_record_store.h"

#include <algorithm>
#include <cstring>

#include "common/byte_words.h"
#include "common/sort_radix.h"

namespace zim {

namespace {

constexpr std::size_t kFirstEntries = 1024;
constexpr std::size_t kFirstArena = std::size_t{64} << 10;
// Tables grow in whole pages, so that a mapped table holds no more than
// it asked for.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kEntriesPerPage = kPage / sizeof(RecordStore::Entry);
// How many records ahead of the one read the next is prefetched.
constexpr std::size_t kPrefetchDistance = 8;
// Arena offsets take 48 bits of an entry.
constexpr std::size_t kMaxArena = std::size_t{1} << 47;
// The segments are ordered instead of the entries when there is at most
// one for this many entries.
constexpr std::size_t kEntriesPerSegment = 16;

}  // namespace

bool RecordStore::add(const char* record, std::uint16_t length) {
  if ((count_ + 1) * sizeof(Entry) > entries_.size() && !growEntries()) {
    return false;
  }
  const std::size_t offset = key_.offset();
  const std::size_t stored = length - cut_;
  if (used_ + stored + kEntryKeyBytes > arena_.size() &&
      !growArena(used_ + stored + kEntryKeyBytes)) {
    return false;
  }
  unsigned char bytes[kEntryKeyBytes] = {};
  std::memcpy(bytes, record + offset, cut_);
  char* at = arena_.data() + used_;
  std::memcpy(at, record, offset);
  std::memcpy(at + offset, record + offset + cut_, length - offset - cut_);
  entries_.as<Entry>()[count_++] =
      Entry{loadBigEndian(bytes), std::uint64_t{used_} << 16 | length};
  used_ += stored;
  return true;
}

bool RecordStore::growEntries() {
  // Doubling, but at most half of the room left, so that the arena can
  // still grow.
  std::size_t held = bytesUsed();
  std::size_t room = held < limit_ ? (limit_ - held) / 2 / sizeof(Entry) : 0;
  std::size_t capacity = entries_.size() / sizeof(Entry);
  // When the machine cannot give that much, less will do.
  std::size_t more = std::min(std::max(capacity, kFirstEntries), room);
  for (more -= more % kEntriesPerPage; more > 0;
       more = more / 2 - more / 2 % kEntriesPerPage) {
    if (entries_.resize((capacity + more) * sizeof(Entry))) return true;
  }
  return false;
}

bool RecordStore::growArena(std::size_t needed) {
  std::size_t held = bytesUsed();
  std::size_t room = held < limit_ ? limit_ - held : 0;
  // Doubling, leaving a quarter of the room left for the table.
  std::size_t size = arena_.size();
  std::size_t more = std::min(std::max(size, kFirstArena), room - room / 4);
  more = std::min(more, kMaxArena - size);
  // When the machine cannot give that much, less will do.
  for (more -= more % kPage; size + more >= needed && more > 0;
       more = more / 2 - more / 2 % kPage) {
    if (arena_.resize(size + more)) return true;
  }
  return false;
}

std::string_view RecordStore::read(std::size_t i, char* scratch) const {
  const Entry* entries = entries_.as<Entry>();
  const std::size_t index = entryOf(i);
  // Records are read in key order, and lie in release order: the one read
  // a few calls from now (most often the entry a few places on) is brought
  // into the cache meanwhile.
  if (index + kPrefetchDistance < count_) {
    __builtin_prefetch(arena_.data() +
                       (entries[index + kPrefetchDistance].place >> 16));
  }
  const Entry& entry = entries[index];
  const std::size_t length = static_cast<std::uint16_t>(entry.place);
  const char* at = arena_.data() + (entry.place >> 16);
  const std::size_t offset = key_.offset();
  unsigned char bytes[kEntryKeyBytes];
  storeBigEndian(entry.prefix, bytes);
  std::memcpy(scratch, at, offset);
  std::memcpy(scratch + offset, bytes, cut_);
  std::memcpy(scratch + offset + cut_, at + offset, length - offset - cut_);
  return {scratch, length};
}

template <typename Less>
bool RecordStore::orderSegments(const Less& less) {
  const Entry* entries = entries_.as<Entry>();
  // Two neighbours in the table lie in one segment when they share their
  // leading key bytes and are in order.
  auto joins = [&](std::size_t i) {
    return entries[i].prefix == entries[i - 1].prefix &&
           less(entries[i - 1], entries[i]);
  };
  const std::size_t most = count_ / kEntriesPerSegment;
  std::size_t count = 1;
  for (std::size_t i = 1; i < count_; ++i) {
    if (!joins(i) && ++count > most) return false;
  }
  const std::size_t table = count * sizeof(Segment);
  if (bytesUsed() + table > limit_ || !segments_.resize(table)) return false;
  Segment* segments = segments_.as<Segment>();
  std::size_t last = 0;
  segments[0] = Segment{0, 1, 0};
  for (std::size_t i = 1; i < count_; ++i) {
    if (joins(i)) {
      ++segments[last].count;
    } else {
      segments[++last] = Segment{i, 1, 0};
    }
  }
  std::sort(segments, segments + count,
            [&](const Segment& a, const Segment& b) {
              return less(entries[a.first], entries[b.first]);
            });
  // Each segment has to begin after the last record of the one before;
  // where two overlap, the entries themselves are sorted.
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) {
      const Segment& before = segments[k - 1];
      if (!less(entries[before.first + before.count - 1],
                entries[segments[k].first])) {
        segments_.release();
        return false;
      }
    }
    segments[k].at = at;
    at += segments[k].count;
  }
  segmentCount_ = count;
  cursor_ = 0;
  return true;
}

std::size_t RecordStore::entryOf(std::size_t i) const {
  if (segmentCount_ == 0) return i;
  const Segment* segments = segments_.as<Segment>();
  const Segment* at = segments + cursor_;
  // Records are read in order: mostly the same segment, or the next.
  if (i - at->at >= at->count) {
    if (cursor_ + 1 < segmentCount_ && i - at[1].at < at[1].count) {
      ++cursor_;
    } else {
      cursor_ = static_cast<std::size_t>(
          std::upper_bound(segments, segments + segmentCount_, i,
                           [](std::size_t v, const Segment& s) {
                             return v < s.at;
                           }) -
          segments - 1);
    }
    at = segments + cursor_;
  }
  return at->first + (i - at->at);
}

void RecordStore::order() {
  if (count_ < 2) return;
  segments_.release();
  segmentCount_ = 0;
  Entry* begin = entries_.as<Entry>();
  const char* arena = arena_.data();
  const std::size_t table = count_ * sizeof(Entry);
  // A spare table when the limit leaves room for it and it costs no more
  // than a quarter of what the records take: then the entries of a bucket
  // keep their release order, and most buckets need no sort. Short
  // records are ordered in place, so that the store stays small.
  SortBuffer spare(platform_);
  auto roomy = [&] {
    return bytesUsed() + table <= limit_ &&
           table <= (used_ + table) / 4 && spare.resize(table);
  };
  auto radix = [&](const auto& byteOf, const auto& leading, const auto& less) {
    if (orderSegments(less)) return;
    if (roomy()) {
      spreadSort(begin, spare.as<Entry>(), count_, 0, cut_, true, byteOf,
                 leading, less);
    } else {
      radixSort(begin, begin + count_, 0, cut_, byteOf, leading, less);
    }
  };
  auto byteOf = [](const Entry& e, std::size_t index) {
    return static_cast<unsigned>(e.prefix >> (56 - 8 * index)) & 0xFF;
  };
  auto leading = [](const Entry& e) { return e.prefix; };
  // The key bytes after the first eight lie in the arena at the key's
  // offset, where the cut-out bytes would have been. Up to eight of them
  // compare as one big-endian word (the arena has room to read a word
  // past its last record); more compare as memcmp does.
  const std::size_t restAt = key_.offset();
  const std::size_t restLength = key_.length() - cut_;
  if (restLength == 0) {
    // The whole key is in the entries: they never touch the arena.
    auto less = [](const Entry& a, const Entry& b) {
      return a.prefix != b.prefix ? a.prefix < b.prefix : a.place < b.place;
    };
    if (orderSegments(less)) return;
    if (roomy()) {
      spreadSort(begin, spare.as<Entry>(), count_, 0, cut_, true, byteOf,
                 leading, less);
      return;
    }
    // In place, the entries of one key lose their release order; their
    // places, all different, order them again by a radix sort of their
    // own.
    auto placeByte = [](const Entry& e, std::size_t index) {
      return static_cast<unsigned>(e.place >> (56 - 8 * index)) & 0xFF;
    };
    auto place = [](const Entry& e) { return e.place; };
    auto byPlace = [](const Entry& a, const Entry& b) {
      return a.place < b.place;
    };
    radixSort(begin, begin + count_, 0, cut_, byteOf, leading, less,
              [&](Entry* from, Entry* to) {
                radixSort(from, to, 0, 8, placeByte, place, byPlace);
              });
    return;
  }
  if (restLength <= kEntryKeyBytes) {
    const std::uint64_t mask = ~std::uint64_t{0} << (64 - 8 * restLength);
    auto less = [arena, restAt, mask](const Entry& a, const Entry& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      std::uint64_t ra = loadBigEndian(arena + (a.place >> 16) + restAt) & mask;
      std::uint64_t rb = loadBigEndian(arena + (b.place >> 16) + restAt) & mask;
      if (ra != rb) return ra < rb;
      return a.place < b.place;
    };
    radix(byteOf, leading, less);
    return;
  }
  auto less = [arena, restAt, restLength](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int c = std::memcmp(arena + (a.place >> 16) + restAt,
                        arena + (b.place >> 16) + restAt, restLength);
    if (c != 0) return c < 0;
    return a.place < b.place;
  };
  radix(byteOf, leading, less);
}

void RecordStore::clear() {
  segments_.release();
  segmentCount_ = 0;
  entries_.release();
  arena_.release();
  count_ = 0;
  used_ = 0;
}

}  // namespace zim
