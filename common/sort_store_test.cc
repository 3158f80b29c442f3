#include "common/sort_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/sort_compact_store.h"
#include "common/sort_record_store.h"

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
  };
  const Case cases[] = {
      {"key of 3 bytes inside the record", 2, 3, 5, 60, 8 << 20, false},
      {"key of 8 bytes", 4, 8, 12, 90, 8 << 20, false},
      {"key of 13 bytes, the reorganizer's", 4, 13, 17, 120, 8 << 20, false},
      {"key of 21 bytes", 0, 21, 21, 40, 8 << 20, false},
      {"limit reached", 4, 10, 14, 200, 100000, false},
      {"whole record of 21 bytes", 0, 21, 21, 21, 8 << 20, true},
      {"whole record, limit reached", 0, 7, 7, 7, 30000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SortKey key(c.keyOffset, c.keyLength);
    std::unique_ptr<SortStore> store;
    if (c.compact) {
      ASSERT_TRUE(CompactStore::fits(key, c.maxLength));
      store = std::make_unique<CompactStore>(c.maxLength, c.limit);
    } else {
      store = std::make_unique<RecordStore>(key, c.limit);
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
    store->clear();
    EXPECT_EQ(store->size(), 0u);
    EXPECT_EQ(store->bytesUsed(), 0u);
  }
}

}  // namespace
}  // namespace zim
