// SPDX-License-Identifier: MIT
// sort_order_bench: the sort's in-memory order alone, for each shape of
// records the programs sort, so that a change in the radix sort, in the
// entries or in the test for buckets already in order shows by itself.
//
//   sort_order_bench [benchmark flags]
//
// Each benchmark fills a store with about a million records once per
// iteration (not timed) and times order() (argument 0), or order() and
// the reading back of every record in key order (argument 1).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/sort_compact_store.h"
#include "common/sort_key.h"
#include "common/sort_record_store.h"

namespace {

constexpr std::size_t kRecords = 1 << 20;
constexpr std::size_t kLimit = std::size_t{1} << 30;

struct Shape {
  zim::SortKey key;
  std::size_t maxLength;
  std::vector<std::string> records;  // in release order
};

// The reorganizers' shape: a 4-byte length, the group's key (an 8-byte
// PRO name for ZIMAREOR, a 5-digit sequence number for ZIMPREOR), the
// 5-digit record number and the line. Groups come whole, their record
// numbers ascending, the groups in no order.
Shape groupedLines(std::size_t groupKey) {
  Shape shape{zim::SortKey(4, groupKey + 5), 4 + groupKey + 5 + 80, {}};
  std::mt19937_64 random(1);
  std::size_t recordNo = 0;
  while (shape.records.size() < kRecords) {
    char group[16];
    std::snprintf(group, sizeof group, "%0*llu", static_cast<int>(groupKey),
                  static_cast<unsigned long long>(random() % 100000));
    std::size_t size = 1 + random() % 200;
    for (std::size_t i = 0; i < size && shape.records.size() < kRecords; ++i) {
      char head[32];
      std::snprintf(head, sizeof head, "%04zu%s%05zu", std::size_t{0}, group,
                    ++recordNo % 100000);
      std::string record = head;
      record.append(20 + random() % 60, 'x');
      shape.records.push_back(record);
    }
  }
  return shape;
}

// ZIMREEXE's shape: the key is the 8-byte group alone, and the order of
// one group is the release order. Blanks for the leading lines, then data
// items, each a few lines, among the PRO part's "ZZZZZZZZ", which holds
// most lines. Lines of `textMin` to `textMin + textSpread - 1` characters:
// with short lines the store orders its entries in place.
Shape itemGroups(std::size_t textMin, std::size_t textSpread) {
  Shape shape{zim::SortKey(4, 8), 4 + 8 + 7 + 80, {}};
  std::mt19937_64 random(4);
  std::size_t recordNo = 0;
  while (shape.records.size() < kRecords) {
    char head[32];
    std::string group = "ZZZZZZZZ";
    std::size_t size = 1 + random() % 40;
    if (recordNo < 20) {
      group = "        ";
      size = 1;
    } else if (random() % 8 == 0) {
      group = "D" + std::to_string(random() % 100000);
      group.resize(8, ' ');
      size = 2 + random() % 3;
    }
    for (std::size_t i = 0; i < size && shape.records.size() < kRecords; ++i) {
      std::snprintf(head, sizeof head, "%04zu%s%07zu", std::size_t{0},
                    group.c_str(), ++recordNo);
      std::string record = head;
      record.append(textMin + random() % textSpread, 'x');
      shape.records.push_back(record);
    }
  }
  return shape;
}

// Keys in no order at all.
Shape randomKeys() {
  Shape shape{zim::SortKey(4, 13), 60, {}};
  std::mt19937_64 random(2);
  for (std::size_t i = 0; i < kRecords; ++i) {
    std::string record(40, ' ');
    for (std::size_t j = 4; j < 17; ++j) record[j] = char('A' + random() % 26);
    shape.records.push_back(record);
  }
  return shape;
}

// The cross reference's 21-byte records, the whole record the key.
Shape references() {
  Shape shape{zim::SortKey(0, 21), 21, {}};
  std::mt19937_64 random(3);
  for (std::size_t i = 0; i < kRecords; ++i) {
    char record[64];
    std::snprintf(record, sizeof record, "%c%-8s%-8s%4s",
                  char('0' + random() % 3),
                  ("D" + std::to_string(random() % 5000)).c_str(),
                  ("P" + std::to_string(random() % 5000)).c_str(), "");
    shape.records.emplace_back(record, 21);
  }
  return shape;
}

// The cross reference's records as a configuration releases them: users
// one after another, each naming about 40 items; most references in the
// PRONAME section; the items a few thousand names of a few prefixes, and
// some short words that many users name ("F1", "HELP", "->" cut to ">");
// one record in eight the twin of an earlier one of the same user; and the
// three definition records of each defined item, with its number.
Shape configurationReferences() {
  Shape shape{zim::SortKey(0, 21), 21, {}};
  std::mt19937_64 random(6);
  const char* const prefixes[] = {"CNT", "AMT", "PRC",  "FLG", "DATE", "TIME",
                                  "VAL", "KEY", "ID",   "DESC", "REF", "QTY",
                                  "NAME", "CUST", "RATE", "SUM", "TOT", "NO"};
  const char* const words[] = {">", "F1", "HELP", "F3", "EXIT"};
  const char* const users[] = {"RPT", "GL", "ADD", "MNU", "LST", "TAX"};
  auto add = [&shape](char section, const std::string& item,
                      const std::string& user, const char* num) {
    char record[64];
    std::snprintf(record, sizeof record, "%c%-8.8s%-8.8s%-4.4s", section,
                  item.c_str(), user.c_str(), num);
    shape.records.emplace_back(record, 21);
  };
  std::size_t item = 0;
  while (shape.records.size() < kRecords) {
    if (random() % 40 == 0) {
      char name[16];
      char num[8];
      std::snprintf(name, sizeof name, "%s%zu", prefixes[item % 18],
                    item * 7 % 8400);
      std::snprintf(num, sizeof num, "%04zu", ++item % 10000);
      for (char section : {'2', '1', '0'}) add(section, name, "", num);
      continue;
    }
    const std::string user = std::string(users[random() % 6]) +
                             std::to_string(random() % 8000);
    const char section = random() % 100 < 93 ? '0'
                         : random() % 2 == 0 ? '1'
                                             : '2';
    const std::size_t first = shape.records.size();
    for (int n = 0; n < 40 && shape.records.size() < kRecords; ++n) {
      if (n > 0 && random() % 8 == 0) {
        shape.records.push_back(
            shape.records[first + random() % (shape.records.size() - first)]);
        continue;
      }
      std::string name = random() % 10 < 3
                             ? words[random() % 5]
                             : prefixes[random() % 18] +
                                   std::to_string(random() % 8400);
      add(section, name, user, random() % 50 == 0 ? "SPCL" : "");
    }
  }
  shape.records.resize(kRecords);
  return shape;
}

// Times order() alone, and with `readBack` the reading of every record in
// key order too.
void orderShape(benchmark::State& state, const Shape& shape, bool compact) {
  const bool readBack = state.range(0) != 0;
  zim::PosixPlatform platform;
  std::vector<char> scratch(shape.maxLength);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<zim::SortStore> store;
    if (compact) {
      store = std::make_unique<zim::CompactStore>(shape.maxLength, kLimit,
                                                  &platform);
    } else {
      store = std::make_unique<zim::RecordStore>(shape.key, kLimit, &platform);
    }
    for (const std::string& r : shape.records) {
      store->add(r.data(), static_cast<std::uint16_t>(r.size()));
    }
    state.ResumeTiming();
    store->order();
    std::size_t sum = 0;
    for (std::size_t i = 0; readBack && i < store->size(); ++i) {
      sum += store->read(i, scratch.data()).size();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(shape.records.size()));
}

void ByName(benchmark::State& state) {
  static const Shape shape = groupedLines(8);
  orderShape(state, shape, false);
}
void BySequenceNumber(benchmark::State& state) {
  static const Shape shape = groupedLines(5);
  orderShape(state, shape, false);
}
void ByGroupKey(benchmark::State& state) {
  static const Shape shape = itemGroups(20, 60);
  orderShape(state, shape, false);
}
void ByGroupKeyShortLines(benchmark::State& state) {
  static const Shape shape = itemGroups(8, 20);
  orderShape(state, shape, false);
}
void RandomKeys(benchmark::State& state) {
  static const Shape shape = randomKeys();
  orderShape(state, shape, false);
}
void References(benchmark::State& state) {
  static const Shape shape = references();
  orderShape(state, shape, true);
}
void ConfigurationReferences(benchmark::State& state) {
  static const Shape shape = configurationReferences();
  orderShape(state, shape, true);
}

BENCHMARK(ByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BySequenceNumber)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ByGroupKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ByGroupKeyShortLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(References)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConfigurationReferences)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
