// SPDX-License-Identifier: MIT

#include "common/sort_compact_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/platform.h"

namespace zim {
namespace {

// The real platform, but without a second thread.
class OneThreadPlatform : public PosixPlatform {
 public:
  bool startThread(std::thread*, ThreadWork, void*) override { return false; }
};

constexpr std::size_t kLength = 21;
constexpr std::size_t kLimit = std::size_t{1} << 30;

// Records of the cross reference's length in shapes that split the table
// differently: random bytes (one split, every byte value, the high ones
// too), records that share a long leading run (a split per byte), one
// leading byte with many small groups at each depth (more parts than the
// second thread takes, so that the rest are ordered on the spot), and
// many identical records.
std::vector<std::string> recordsOf(int shape, std::size_t count) {
  std::mt19937_64 random(11 + shape);
  std::vector<std::string> records;
  for (std::size_t i = 0; i < count; ++i) {
    std::string r(kLength, ' ');
    switch (shape) {
      case 0:
        for (char& c : r) c = static_cast<char>(random() % 256);
        break;
      case 1:
        r.replace(0, 12, "0SAMEPREFIX ");
        for (std::size_t j = 12; j < kLength; ++j) {
          r[j] = static_cast<char>('A' + random() % 4);
        }
        break;
      case 2: {
        const std::size_t depth = random() % 20;
        r.replace(0, depth, std::string(depth, 'A'));
        r[depth] = static_cast<char>('B' + random() % 250);
        r[depth + 1] = static_cast<char>(random() % 4);
        break;
      }
      case 3:
        r[0] = static_cast<char>('0' + random() % 2);
        break;
    }
    records.push_back(r);
  }
  return records;
}

// Every record comes back in key order, byte for byte, whether the order
// goes on beside the reader or not; and an add, a drop or a second order
// after a read that stopped halfway finds the store whole.
TEST(CompactStoreTest, OrdersBesideTheReaderAndWaitsForIt) {
  PosixPlatform threads;
  OneThreadPlatform oneThread;
  struct Case {
    const char* name;
    Platform* platform;
    int shape;
    std::size_t count;
  };
  const Case cases[] = {
      {"random bytes, beside", &threads, 0, 200000},
      {"random bytes, no second thread", &oneThread, 0, 200000},
      {"random bytes, no platform", nullptr, 0, 200000},
      {"random bytes, too few to go beside", &threads, 0, 5000},
      {"a long shared prefix, beside", &threads, 1, 150000},
      {"more parts than the thread takes, beside", &threads, 2, 300000},
      {"more parts, no second thread", &oneThread, 2, 300000},
      {"identical records, beside", &threads, 3, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> records = recordsOf(c.shape, c.count);
    CompactStore store(kLength, kLimit, c.platform);
    for (const std::string& r : records) {
      ASSERT_TRUE(store.add(r.data(), kLength));
    }
    std::vector<std::string> sorted = records;
    std::sort(sorted.begin(), sorted.end());
    char scratch[kLength];

    // Half read back, then more records and the order again.
    store.order();
    for (std::size_t i = 0; i < records.size() / 2; ++i) {
      ASSERT_EQ(store.read(i, scratch), sorted[i]) << "record " << i;
    }
    std::vector<std::string> more = recordsOf(c.shape, 1000);
    for (const std::string& r : more) {
      ASSERT_TRUE(store.add(r.data(), kLength));
    }
    sorted.insert(sorted.end(), more.begin(), more.end());
    std::sort(sorted.begin(), sorted.end());
    store.order();
    ASSERT_EQ(store.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      ASSERT_EQ(store.read(i, scratch), sorted[i]) << "record " << i;
    }

    // Dropped while the order may still go on, then filled again.
    store.order();
    store.dropRecords();
    EXPECT_EQ(store.size(), 0u);
    for (const std::string& r : more) {
      ASSERT_TRUE(store.add(r.data(), kLength));
    }
    std::sort(more.begin(), more.end());
    store.order();
    for (std::size_t i = 0; i < more.size(); ++i) {
      ASSERT_EQ(store.read(i, scratch), more[i]) << "record " << i;
    }

    // Ordered and let go unread: the store ends whole.
    store.order();
    store.clear();
    EXPECT_EQ(store.bytesUsed(), 0u);
  }
}

// Short records under the split by the first two bytes: a record of one
// byte has no second byte to split by, one of two bytes nothing after it.
// Records shorter than a word, of whole words, and of words and a part of
// one, each taken into the entry's words its own way. Every length, with
// the order beside the reader and without.
TEST(CompactStoreTest, OrdersRecordsOfEveryLength) {
  PosixPlatform threads;
  for (std::size_t length : {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24}) {
    for (Platform* platform : {static_cast<Platform*>(&threads),
                               static_cast<Platform*>(nullptr)}) {
      SCOPED_TRACE(std::to_string(length) +
                   (platform != nullptr ? " beside" : " in place"));
      std::mt19937_64 random(length);
      std::vector<std::string> records;
      CompactStore store(length, kLimit, platform);
      for (int i = 0; i < 100000; ++i) {
        std::string r(length, ' ');
        for (char& c : r) c = static_cast<char>(random() % 256);
        records.push_back(r);
        ASSERT_TRUE(store.add(r.data(), static_cast<std::uint16_t>(length)));
      }
      std::sort(records.begin(), records.end());
      store.order();
      char scratch[CompactStore::kMaxLength];
      for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(store.read(i, scratch), records[i]) << "record " << i;
      }
    }
  }
}

// What a large table keeps beside it to order faster never takes room
// from the records: a limit of exactly 131072 entries holds that many,
// and they come back in order.
TEST(CompactStoreTest, ALimitHoldsAsManyRecordsAsItsSize) {
  constexpr std::size_t kEntries = 131072;
  PosixPlatform threads;
  std::vector<std::string> records = recordsOf(0, kEntries + 1);
  CompactStore store(kLength, kEntries * sizeof(CompactStore::Entry),
                     &threads);
  for (std::size_t i = 0; i < kEntries; ++i) {
    ASSERT_TRUE(store.add(records[i].data(), kLength)) << "record " << i;
  }
  EXPECT_FALSE(store.add(records[kEntries].data(), kLength));
  records.pop_back();
  std::sort(records.begin(), records.end());
  store.order();
  ASSERT_EQ(store.size(), kEntries);
  char scratch[kLength];
  for (std::size_t i = 0; i < kEntries; ++i) {
    ASSERT_EQ(store.read(i, scratch), records[i]) << "record " << i;
  }
}

}  // namespace
}  // namespace zim
