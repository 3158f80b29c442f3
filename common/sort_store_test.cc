// SPDX-License-Identifier: MIT

#include "common/sort_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/sort_compact_store.h"
#include "common/sort_record_store.h"
#include "common/testing/fault_platform.h"

namespace zim {
namespace {

// Both stores through the one interface: every record the store takes
// comes back, in stable key order, byte for byte; the store never holds
// more than its limit and holds nothing after clear.
TEST(SortStoreTest, TakesWhatFitsAndGivesItBackInStableKeyOrder) {
  struct Case {
    const char* name;
    std::size_t keyOffset;
    std::size_t keyLength;
    std::size_t minLength;  // records are filled to the key span at least
    std::size_t maxLength;
    std::size_t limit;
    bool compact;
    bool mapped;  // the tables are the platform's mappings
  };
  const Case cases[] = {
      {"key of 3 bytes inside the record", 2, 3, 5, 60, 8 << 20, false, false},
      {"key of 8 bytes", 4, 8, 12, 90, 8 << 20, false, false},
      {"key of 8 bytes, long records", 4, 8, 200, 400, 8 << 20, false, true},
      {"key of 13 bytes, the reorganizer's", 4, 13, 17, 120, 8 << 20, false,
       true},
      {"key of 21 bytes", 0, 21, 21, 40, 8 << 20, false, false},
      {"limit reached", 4, 10, 14, 200, 100000, false, false},
      {"limit reached, mapped", 4, 10, 14, 200, 100000, false, true},
      {"whole record of 21 bytes", 0, 21, 21, 21, 8 << 20, true, true},
      {"whole record, limit reached", 0, 7, 7, 7, 30000, true, false},
      {"whole record, limit reached, mapped", 0, 7, 7, 7, 30000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SortKey key(c.keyOffset, c.keyLength);
    PosixPlatform platform;
    Platform* maps = c.mapped ? &platform : nullptr;
    std::unique_ptr<SortStore> store;
    if (c.compact) {
      ASSERT_TRUE(CompactStore::fits(key, c.maxLength));
      store = std::make_unique<CompactStore>(c.maxLength, c.limit, maps);
    } else {
      store = std::make_unique<RecordStore>(key, c.limit, maps);
    }
    std::mt19937 random(5);
    std::vector<std::string> taken;
    for (int i = 0; i < 20000; ++i) {
      std::size_t length =
          c.minLength + random() % (c.maxLength - c.minLength + 1);
      std::string r(length, '.');
      for (std::size_t j = 0; j < length; ++j) r[j] = "ab\x01\xf0"[random() % 4];
      std::string number = std::to_string(i);
      if (!c.compact && length >= c.keyOffset + c.keyLength + number.size()) {
        r.replace(length - number.size(), number.size(), number);
      }
      if (!store->add(r.data(), static_cast<std::uint16_t>(r.size()))) break;
      taken.push_back(r);
      ASSERT_LE(store->bytesUsed(), c.limit);
    }
    ASSERT_EQ(store->size(), taken.size());
    EXPECT_EQ(taken.size() < 20000, c.limit < (8 << 20));
    std::stable_sort(taken.begin(), taken.end(),
                     [&](const std::string& a, const std::string& b) {
                       return std::memcmp(a.data() + c.keyOffset,
                                          b.data() + c.keyOffset,
                                          c.keyLength) < 0;
                     });
    store->order();
    std::vector<char> scratch(c.maxLength);
    for (std::size_t i = 0; i < taken.size(); ++i) {
      ASSERT_EQ(store->read(i, scratch.data()), taken[i]) << "record " << i;
    }
    // In pieces, the head in the scratch and the tail in the store.
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const SortStore::Pieces pieces = store->readPieces(i, scratch.data());
      ASSERT_EQ(pieces.head.data(), scratch.data());
      ASSERT_EQ(std::string(pieces.head) + std::string(pieces.tail), taken[i])
          << "record " << i;
    }
    store->clear();
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(store->bytesUsed(), 0u);
  }
}

// Records that come as whole groups, each group already in key order, as
// the reorganizers release them: the store orders the groups, not the
// records, when that gives the order; groups that overlap or come back
// later under the same key (and numbers that wrap) still come out in
// stable key order.
TEST(SortStoreTest, GroupsThatComeWholeComeBackInStableKeyOrder) {
  struct Case {
    const char* name;
    std::size_t keyLength;  // after the 4-byte head: group, then number
    std::size_t numberWidth;
    int groups;
    int repeatEvery;  // a group key met again after this many, 0 never
    std::size_t limit;
  };
  const Case cases[] = {
      {"equal keys in each group", 8, 0, 400, 0, 64 << 20},
      {"equal keys, groups met again", 8, 0, 400, 7, 64 << 20},
      {"group and number", 13, 5, 400, 0, 64 << 20},
      {"group and number, groups met again", 13, 5, 400, 5, 64 << 20},
      {"group and a number that wraps", 11, 3, 40, 0, 64 << 20},
      {"long key, group and number", 20, 12, 300, 9, 64 << 20},
      {"every record a group of its own", 8, 0, 30000, 0, 64 << 20},
      {"groups of a few records", 8, 0, 3000, 0, 64 << 20},
      {"limit reached", 13, 5, 400, 0, 1 << 20},
      {"limit reached, groups met again", 13, 5, 400, 3, 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SortKey key(4, c.keyLength);
    RecordStore store(key, c.limit);
    std::mt19937 random(9);
    std::vector<std::string> taken;
    std::vector<std::string> names;
    std::vector<long> starts;  // the number before each group's first
    long number = 0;
    long wrap = 1;
    bool full = false;
    for (std::size_t w = 0; w < c.numberWidth; ++w) wrap *= 10;
    for (int g = 0; g < c.groups && !full; ++g) {
      char name[16];
      std::snprintf(name, sizeof name, "G%07u",
                    static_cast<unsigned>(random() % 100000));
      std::string group = name;
      group.resize(c.keyLength - c.numberWidth, '.');
      if (c.repeatEvery != 0 && g % c.repeatEvery == c.repeatEvery - 1) {
        // Met again with numbers among its first ones: the two parts of
        // the group overlap.
        std::size_t again = random() % names.size();
        group = names[again];
        number = starts[again] + 1;
      }
      names.push_back(group);
      starts.push_back(number);
      const int size = c.groups > 10000  ? 1
                       : c.groups > 1000 ? 1 + static_cast<int>(random() % 4)
                                         : 1 + static_cast<int>(random() % 300);
      for (int i = 0; i < size && !full; ++i) {
        std::string r = "HEAD" + group;
        if (c.numberWidth > 0) {
          std::string digits = std::to_string(++number % wrap);
          r += std::string(c.numberWidth - digits.size(), '0') + digits;
        }
        r += "line " + std::to_string(taken.size());
        if (!store.add(r.data(), static_cast<std::uint16_t>(r.size()))) {
          full = true;
          break;
        }
        taken.push_back(r);
        ASSERT_LE(store.bytesUsed(), c.limit);
      }
    }
    EXPECT_EQ(full, c.limit < (64 << 20));
    std::stable_sort(taken.begin(), taken.end(),
                     [&](const std::string& a, const std::string& b) {
                       return a.compare(4, c.keyLength, b, 4, c.keyLength) < 0;
                     });
    store.order();
    char scratch[128];
    for (std::size_t i = 0; i < taken.size(); ++i) {
      ASSERT_EQ(store.read(i, scratch), taken[i]) << "record " << i;
    }
    // Read out of turn, as well: any record of the order by its place.
    for (std::size_t i : {taken.size() - 1, std::size_t{0}, taken.size() / 2,
                          taken.size() / 3}) {
      ASSERT_EQ(store.read(i, scratch), taken[i]) << "record " << i;
    }
    // In pieces: the head up to the key's first eight bytes, the tail in
    // the store.
    for (std::size_t i = 0; i < taken.size(); ++i) {
      const SortStore::Pieces pieces = store.readPieces(i, scratch);
      ASSERT_EQ(pieces.head.size(), 4 + std::min<std::size_t>(c.keyLength, 8));
      ASSERT_EQ(std::string(pieces.head) + std::string(pieces.tail), taken[i])
          << "record " << i;
    }
    // Dropped, the store takes new records and orders them afresh.
    store.dropRecords();
    EXPECT_EQ(store.size(), 0u);
    const std::string records[] = {"HEAD" + names[1], "HEAD" + names[0]};
    for (const std::string& r : records) {
      std::string padded = r;
      padded.resize(4 + c.keyLength, '0');
      ASSERT_TRUE(store.add(padded.data(),
                            static_cast<std::uint16_t>(padded.size())));
    }
    store.order();
    EXPECT_EQ(store.size(), 2u);
  }
}

// The machine gives less than the limit allows: the store stops where the
// memory ends, with every record it took intact, and takes no more.
TEST(SortStoreTest, StopsWhereTheMachineGivesNoMore) {
  // Records descending, and ascending in groups of 50 equal ones.
  for (int shape = 0; shape < 3; ++shape) {
    const bool compact = shape == 1;
    const bool grouped = shape == 2;
    SCOPED_TRACE(compact ? "compact" : grouped ? "grouped records" : "records");
    FaultPlatform platform;
    // Three mappings succeed; every later one, and every growth, fails.
    platform.failCall(Call::kMapMemory, ENOMEM, 3);
    SortKey key(0, 8);
    std::unique_ptr<SortStore> store;
    if (compact) {
      store = std::make_unique<CompactStore>(8, 64 << 20, &platform);
    } else {
      store = std::make_unique<RecordStore>(key, 64 << 20, &platform);
    }
    std::vector<std::string> taken;
    for (int i = 0; i < 200000; ++i) {
      char record[9];
      std::snprintf(record, sizeof record, "%08d",
                    grouped ? i / 50 : 199999 - i);
      if (!store->add(record, 8)) break;
      taken.emplace_back(record, 8);
    }
    ASSERT_LT(taken.size(), 200000u);
    ASSERT_GT(taken.size(), 0u);
    char record[8] = {'0', '0', '0', '0', '0', '0', '0', '0'};
    EXPECT_FALSE(store->add(record, 8));
    store->order();
    std::stable_sort(taken.begin(), taken.end());
    char scratch[8];
    for (std::size_t i = 0; i < taken.size(); ++i) {
      ASSERT_EQ(store->read(i, scratch), taken[i]);
    }
  }
}

}  // namespace
}  // namespace zim
