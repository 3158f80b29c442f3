// SPDX-License-Identifier: MIT

#include "common/sort_record_store.h"

#include <algorithm>
#include <cstring>

#include "common/byte_words.h"
#include "common/sort_radix.h"

namespace zim {

namespace {

constexpr std::size_t kFirstEntries = 1024;
constexpr std::size_t kFirstArena = std::size_t{64} << 10;
constexpr std::size_t kFirstSegments = 16;
// So many segments are kept whatever the number of records.
constexpr std::size_t kFewSegments = 256;
// Tables grow in whole pages, so that a mapped table holds no more than
// it asked for.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kEntriesPerPage = kPage / sizeof(RecordStore::Entry);
// How many records ahead of the one read the next is prefetched.
constexpr std::size_t kPrefetchDistance = 8;
// Arena offsets take 48 bits of an entry.
constexpr std::size_t kMaxArena = std::size_t{1} << 47;
// Records are held as segments while there is at most one for this many
// of them (or only a few segments): a segment, five words, takes no more
// memory than the entries of its records would.
constexpr std::size_t kRecordsPerSegment = 3;
// The length in front of a record held in a segment.
constexpr std::size_t kLengthBytes = 2;

std::uint16_t lengthAt(const char* at) {
  std::uint16_t length;
  std::memcpy(&length, at, sizeof length);
  return length;
}

}  // namespace

bool RecordStore::add(const char* record, std::uint16_t length) {
  // The entry is reserved even while the record goes into a segment.
  if ((count_ + 1) * sizeof(Entry) > entries_.size() && !growEntries()) {
    return false;
  }
  const std::size_t offset = key_.offset();
  unsigned char bytes[kEntryKeyBytes] = {};
  std::memcpy(bytes, record + offset, cut_);
  const std::uint64_t prefix = loadBigEndian(bytes);
  Segment* joined = nullptr;
  if (segmented_ && segmentCount_ > 0) {
    Segment& last = segments_.as<Segment>()[segmentCount_ - 1];
    const std::size_t rest = key_.length() - cut_;
    if (last.prefix == prefix &&
        (rest == 0 ||
         std::memcmp(restAt(last.lastAt), record + offset + cut_, rest) <= 0)) {
      joined = &last;
    }
  }
  if (segmented_ && joined == nullptr &&
      (segmentCount_ + 1) * sizeof(Segment) > segments_.size() &&
      !growSegments()) {
    fillEntries();
  }
  const std::size_t header = segmented_ ? kLengthBytes : 0;
  const std::size_t stored = header + length - cut_;
  if (used_ + stored + kEntryKeyBytes > arena_.size() &&
      !growArena(used_ + stored + kEntryKeyBytes)) {
    return false;
  }
  char* at = arena_.data() + used_;
  std::memcpy(at, &length, header);
  std::memcpy(at + header, record, offset);
  std::memcpy(at + header + offset, record + offset + cut_,
              length - offset - cut_);
  if (!segmented_) {
    entries_.as<Entry>()[count_] =
        Entry{prefix, std::uint64_t{used_} << 16 | length};
  } else if (joined != nullptr) {
    joined->lastAt = used_;
    ++joined->count;
  } else {
    segments_.as<Segment>()[segmentCount_++] =
        Segment{prefix, used_, used_, 1, 0};
  }
  ++count_;
  used_ += stored;
  return true;
}

const char* RecordStore::restAt(std::size_t at) const {
  return arena_.data() + at + kLengthBytes + key_.offset();
}

bool RecordStore::growSegments() {
  if (segmentCount_ >= kFewSegments &&
      segmentCount_ >= count_ / kRecordsPerSegment) {
    return false;
  }
  // Doubling, but within a quarter of the room left, so that the arena
  // can still grow.
  const std::size_t held = bytesUsed();
  const std::size_t room = held < limit_ ? (limit_ - held) / 4 : 0;
  const std::size_t more =
      std::max(segments_.size(), kFirstSegments * sizeof(Segment));
  return more <= room && segments_.resize(segments_.size() + more);
}

void RecordStore::fillEntries() {
  Entry* entries = entries_.as<Entry>();
  const Segment* segments = segments_.as<Segment>();
  std::size_t index = 0;
  for (std::size_t s = 0; s < segmentCount_; ++s) {
    std::size_t at = segments[s].firstAt;
    for (std::size_t r = 0; r < segments[s].count; ++r) {
      const std::uint16_t length = lengthAt(arena_.data() + at);
      entries[index++] = Entry{segments[s].prefix,
                               std::uint64_t{at + kLengthBytes} << 16 | length};
      at += kLengthBytes + length - cut_;
    }
  }
  segments_.release();
  segmentCount_ = 0;
  segmented_ = false;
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

RecordStore::Place RecordStore::locate(std::size_t i) const {
  if (segmented_) {
    const Segment* segments = segments_.as<Segment>();
    if (i != cursorIndex_ || cursor_ >= segmentCount_) {
      // Out of turn: the segment that holds record i, walked to it.
      cursor_ = static_cast<std::size_t>(
          std::upper_bound(segments, segments + segmentCount_, i,
                           [](std::size_t v, const Segment& s) {
                             return v < s.at;
                           }) -
          segments - 1);
      cursorAt_ = segments[cursor_].firstAt;
      for (std::size_t r = segments[cursor_].at; r < i; ++r) {
        cursorAt_ += kLengthBytes + lengthAt(arena_.data() + cursorAt_) - cut_;
      }
    }
    const Segment& segment = segments[cursor_];
    const char* at = arena_.data() + cursorAt_;
    const Place place{at + kLengthBytes, lengthAt(at), segment.prefix};
    cursorIndex_ = i + 1;
    if (cursorIndex_ == segment.at + segment.count) {
      if (++cursor_ < segmentCount_) cursorAt_ = segments[cursor_].firstAt;
    } else {
      cursorAt_ += kLengthBytes + place.length - cut_;
    }
    return place;
  }
  const Entry* entries = entries_.as<Entry>();
  // Records are read in key order, and lie in release order: the one read
  // a few calls from now is brought into the cache meanwhile.
  if (i + kPrefetchDistance < count_) {
    __builtin_prefetch(arena_.data() +
                       (entries[i + kPrefetchDistance].place >> 16));
  }
  const Entry& entry = entries[i];
  return {arena_.data() + (entry.place >> 16),
          static_cast<std::uint16_t>(entry.place), entry.prefix};
}

RecordStore::Pieces RecordStore::piecesOf(const Place& place,
                                          char* scratch) const {
  const std::size_t offset = key_.offset();
  unsigned char bytes[kEntryKeyBytes];
  storeBigEndian(place.prefix, bytes);
  std::memcpy(scratch, place.body, offset);
  std::memcpy(scratch + offset, bytes, cut_);
  return {{scratch, offset + cut_},
          {place.body + offset, place.length - offset - cut_}};
}

std::string_view RecordStore::read(std::size_t i, char* scratch) const {
  const Pieces pieces = piecesOf(locate(i), scratch);
  std::memcpy(scratch + pieces.head.size(), pieces.tail.data(),
              pieces.tail.size());
  return {scratch, pieces.head.size() + pieces.tail.size()};
}

RecordStore::Pieces RecordStore::readPieces(std::size_t i,
                                            char* scratch) const {
  return piecesOf(locate(i), scratch);
}

void RecordStore::order() {
  cursor_ = 0;
  cursorIndex_ = 0;
  cursorAt_ = segmentCount_ > 0 ? segments_.as<Segment>()[0].firstAt : 0;
  if (count_ < 2) return;
  if (segmented_) {
    if (orderSegments()) return;
    fillEntries();
  }
  orderEntries();
}

bool RecordStore::orderSegments() {
  Segment* segments = segments_.as<Segment>();
  const std::size_t rest = key_.length() - cut_;
  // -1, 0 or 1 as the keys of the records at arena offsets a and b, of
  // one prefix, compare.
  auto compareRest = [&](std::size_t a, std::size_t b) {
    return rest == 0 ? 0 : std::memcmp(restAt(a), restAt(b), rest);
  };
  std::sort(segments, segments + segmentCount_,
            [&](const Segment& a, const Segment& b) {
              if (a.prefix != b.prefix) return a.prefix < b.prefix;
              int c = compareRest(a.firstAt, b.firstAt);
              return c != 0 ? c < 0 : a.firstAt < b.firstAt;
            });
  // Each segment has to begin after the last record of the one before.
  std::size_t at = 0;
  for (std::size_t k = 0; k < segmentCount_; ++k) {
    if (k > 0 && segments[k].prefix == segments[k - 1].prefix) {
      int c = compareRest(segments[k - 1].lastAt, segments[k].firstAt);
      if (c > 0 || (c == 0 && segments[k - 1].lastAt > segments[k].firstAt)) {
        // Back to release order, for the entries.
        std::sort(segments, segments + segmentCount_,
                  [](const Segment& a, const Segment& b) {
                    return a.firstAt < b.firstAt;
                  });
        return false;
      }
    }
    segments[k].at = at;
    at += segments[k].count;
  }
  cursorAt_ = segments[0].firstAt;
  return true;
}

void RecordStore::orderEntries() {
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
  segmented_ = true;
  entries_.release();
  arena_.release();
  count_ = 0;
  used_ = 0;
}

}  // namespace zim
