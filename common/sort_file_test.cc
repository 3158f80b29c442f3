// SPDX-License-Identifier: MIT

#include "common/sort_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/testing/expect_fatal.h"
#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"

namespace zim {
namespace {

namespace fs = std::filesystem;

constexpr char kWorkName[] = "ZIMREORG.TMP";

// Every test runs in an empty directory of its own, since the work file
// is created in the current directory.
using SortFileTest = test::ScratchDir;

void release(SortFile& sort, std::string_view record) {
  std::memcpy(sort.area(), record.data(), record.size());
  sort.releaseRecord(record.size());
}

std::vector<std::string> drain(SortFile& sort) {
  std::vector<std::string> out;
  while (sort.returnRecord().isOk()) out.emplace_back(sort.record());
  EXPECT_EQ(sort.status(), FileStatus::endOfData());
  return out;
}

std::vector<std::string> sortAll(SortFile& sort, std::size_t keyOffset,
                                 std::size_t keyLength,
                                 const std::vector<std::string>& records) {
  sort.startSort(keyOffset, keyLength);
  for (const std::string& r : records) release(sort, r);
  sort.endInputPhase();
  std::vector<std::string> out = drain(sort);
  sort.endSort();
  return out;
}

// The same through returnRecordInPlace: the area up to the key's end
// (when the key lies in the first eight bytes) and recordFrom after it
// make the record, as recordFrom(0) does.
std::vector<std::string> sortAllInPlace(SortFile& sort, std::size_t keyOffset,
                                        std::size_t keyLength,
                                        const std::vector<std::string>& records) {
  sort.startSort(keyOffset, keyLength);
  for (const std::string& r : records) release(sort, r);
  sort.endInputPhase();
  const std::size_t from = keyLength <= 8 ? keyOffset + keyLength : 0;
  std::vector<std::string> out;
  while (sort.returnRecordInPlace().isOk()) {
    const std::string split =
        std::string(sort.area(), from) + std::string(sort.recordFrom(from));
    const std::string whole(sort.recordFrom(0));
    EXPECT_EQ(split, whole);
    EXPECT_EQ(sort.recordFrom(whole.size() + 1), "");
    out.push_back(whole);
  }
  EXPECT_EQ(sort.status(), FileStatus::endOfData());
  sort.endSort();
  return out;
}

// The records filled to the key span and stably ordered by their keys.
std::vector<std::string> reference(std::vector<std::string> records,
                                   std::size_t keyOffset,
                                   std::size_t keyLength) {
  for (std::string& r : records) {
    if (r.size() < keyOffset + keyLength) r.resize(keyOffset + keyLength, ' ');
  }
  std::stable_sort(records.begin(), records.end(),
                   [&](const std::string& a, const std::string& b) {
                     return std::memcmp(a.data() + keyOffset,
                                        b.data() + keyOffset, keyLength) < 0;
                   });
  return records;
}

TEST_F(SortFileTest, NoRecordGivesEndOfDataAgainAndAgain) {
  FaultPlatform platform;
  zim::Run run(platform, "ZIMPPATH");
  SortFile sort(run, kWorkName, 20, 20);
  sort.startSort(0, 20);
  sort.endInputPhase();
  std::memset(sort.area(), 'q', 20);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sort.returnRecord(), FileStatus::endOfData());
    EXPECT_EQ(std::string(sort.area(), 20), std::string(20, 'q'));
  }
  sort.endSort();
  EXPECT_TRUE(names().empty());
}

TEST_F(SortFileTest, KeysCompareAsUnsignedBytes) {
  FaultPlatform platform;
  zim::Run run(platform, "ZIMXREXE");
  SortFile sort(run, kWorkName, 3, 3);
  // Released in descending order of the bytes.
  std::vector<std::string> records = {"\xff" "aa", "\x80" "aa", "zaa", "aaa",
                                      "Zaa", "Aaa", "9aa", "0aa", " aa"};
  std::vector<std::string> expected(records.rbegin(), records.rend());
  EXPECT_EQ(sortAll(sort, 0, 3, records), expected);
}

TEST_F(SortFileTest, ShortRecordIsFilledToKeySpanInAreaToo) {
  FaultPlatform platform;
  zim::Run run(platform, "ZIMXREXE");
  SortFile sort(run, kWorkName, 21, 21);
  sort.startSort(0, 21);
  std::memset(sort.area(), 'x', 21);
  std::memcpy(sort.area(), "ABC", 3);
  sort.releaseRecord(3);
  EXPECT_EQ(std::string(sort.area(), 21), "ABC" + std::string(18, ' '));
  release(sort, "AB");
  sort.endInputPhase();
  ASSERT_EQ(sort.returnRecord(), FileStatus::ok());
  EXPECT_EQ(sort.lastLength(), 21);
  EXPECT_EQ(sort.record(), "AB" + std::string(19, ' '));
  ASSERT_EQ(sort.returnRecord(), FileStatus::ok());
  EXPECT_EQ(sort.record(), "ABC" + std::string(18, ' '));
  sort.endSort();
}

TEST_F(SortFileTest, ReturnFillsToMinimumLengthAndKeepsTheRest) {
  FaultPlatform platform;
  zim::Run run(platform, "ZIMAREOR");
  SortFile sort(run, kWorkName, 34, 60);
  sort.startSort(4, 13);
  release(sort, std::string(17, 'k') + "short");
  sort.endInputPhase();
  std::memset(sort.area(), '#', 60);
  ASSERT_EQ(sort.returnRecord(), FileStatus::ok());
  EXPECT_EQ(sort.lastLength(), 22);
  EXPECT_EQ(std::string(sort.area(), 60), std::string(17, 'k') + "short" +
                                              std::string(12, ' ') +
                                              std::string(26, '#'));
  std::memset(sort.area(), '*', 60);
  EXPECT_EQ(sort.returnRecord(), FileStatus::endOfData());
  EXPECT_EQ(sort.returnRecord(), FileStatus::endOfData());
  EXPECT_EQ(std::string(sort.area(), 60), std::string(60, '*'));
  sort.endSort();
}

// Random records of random lengths with keys drawn from a small alphabet,
// so that many keys are equal; the rest of a record is its release number,
// so that any change in the order of equal keys shows.
std::vector<std::string> randomRecords(std::size_t count, std::size_t maxLength,
                                       std::size_t keyOffset,
                                       std::size_t keyLength,
                                       unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> records;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t length = random() % (maxLength + 1);
    std::string r(length, ' ');
    for (std::size_t j = 0; j < length; ++j) {
      bool key = j >= keyOffset && j < keyOffset + keyLength;
      r[j] = key ? "A a\x90"[random() % 4] : char('0' + random() % 10);
    }
    std::string number = std::to_string(i);
    if (length > keyOffset + keyLength + number.size()) {
      r.replace(length - number.size(), number.size(), number);
    }
    records.push_back(r);
  }
  return records;
}

// The sort's budget `extra` bytes above the least one for records of up
// to `maxLength` bytes; the default budget when `extra` is 0.
void setBudget(FaultPlatform& platform, std::size_t maxLength,
               std::size_t extra) {
  if (extra == 0) return;
  platform.setEnv("ZIMSORT_MEMORY",
                  std::to_string(SortFile::minimumBudget(maxLength) + extra));
}

struct SpillCase {
  const char* name;
  std::size_t keyOffset;
  std::size_t keyLength;
  std::size_t maxLength;
  std::size_t count;
  std::size_t extraBudget;  // above the least budget; 0 for the default
  bool spills;
  bool mergesBeforeFinal;
};

TEST_F(SortFileTest, EqualsStableInMemorySortAtEveryBudget) {
  const SpillCase cases[] = {
      {"in memory", 3, 6, 300, 5000, 0, false, false},
      {"long key in memory", 2, 21, 300, 5000, 0, false, false},
      {"few runs", 3, 6, 300, 5000, 300000, true, false},
      {"many runs, one merge", 3, 6, 300, 20000, 280000, true, false},
      {"long key, several merge passes", 2, 21, 300, 8000, 0x100, true,
       true},
      {"several merge passes", 3, 6, 2000, 2000, 0x100, true, true},
  };
  for (const SpillCase& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPlatform platform;
    setBudget(platform, c.maxLength, c.extraBudget);
    zim::Run run(platform, "ZIMREEXE");
    SortFile sort(run, kWorkName, 0, c.maxLength);
    std::vector<std::string> records =
        randomRecords(c.count, c.maxLength, c.keyOffset, c.keyLength, 7);
    std::vector<std::string> expected =
        reference(records, c.keyOffset, c.keyLength);
    EXPECT_EQ(sortAll(sort, c.keyOffset, c.keyLength, records), expected);
    EXPECT_EQ(sort.statistics().runs > 0, c.spills);
    EXPECT_EQ(sort.statistics().merges > 0, c.mergesBeforeFinal);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(sortAllInPlace(sort, c.keyOffset, c.keyLength, records),
              expected);
    EXPECT_TRUE(names().empty());
  }
}

// Sorts whose key is the whole record, as in the two reports: records of
// one small length, many of them equal, with bytes from the whole range
// (a zero byte among them); some are released short and filled with
// blanks. Equal keys are equal records, so the output is exactly the
// reference order, in memory and through the work file alike.
TEST_F(SortFileTest, WholeRecordKeysAtEveryBudget) {
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t count;
    std::size_t extraBudget;  // above the least budget; 0 for the default
    bool spills;
  };
  const Case cases[] = {
      {"one byte", 1, 3000, 0, false},
      {"eight bytes", 8, 20000, 0, false},
      {"ZIMPPATH's 20 bytes", 20, 30000, 0, false},
      {"ZIMXREXE's 21 bytes", 21, 30000, 0, false},
      {"24 bytes", 24, 30000, 0, false},
      {"25 bytes", 25, 30000, 0, false},
      {"21 bytes through the work file", 21, 30000, 0x4000, true},
      {"24 bytes through the work file", 24, 30000, 0x4000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPlatform platform;
    setBudget(platform, c.length, c.extraBudget);
    zim::Run run(platform, "ZIMXREXE");
    SortFile sort(run, kWorkName, c.length, c.length);
    std::mt19937 random(11);
    std::vector<std::string> records;
    for (std::size_t i = 0; i < c.count; ++i) {
      // A common first part, so that the order is decided further on.
      std::size_t length = random() % 8 == 0 ? random() % c.length + 1
                                              : c.length;
      std::string r(length, 'P');
      for (std::size_t j = c.length / 3; j < length; ++j) {
        r[j] = std::string_view("\0 Aa9\x7f\x80\xff", 8)[random() % 8];
      }
      records.push_back(r);
    }
    std::vector<std::string> expected = reference(records, 0, c.length);
    EXPECT_EQ(sortAll(sort, 0, c.length, records), expected);
    EXPECT_EQ(sort.statistics().runs > 0, c.spills);
    EXPECT_TRUE(names().empty());
  }
}

// Records released many at a time from one array sort as the same
// records released one by one: the same output, runs and merges, in memory
// and through the work file, in the compact store and the general one,
// with records shorter than the key span filled with blanks. The runs are
// cut at random, some of none or one record. The area stays as it was
// when the records cover the key span.
TEST_F(SortFileTest, ReleasedManyAtATimeAsOneByOne) {
  struct Case {
    const char* name;
    std::size_t maxLength;
    std::size_t keyOffset;
    std::size_t keyLength;
    std::size_t length;  // of every record
    std::size_t count;
    std::size_t extraBudget;  // above the least budget; 0 for the default
    bool spills;
  };
  const Case cases[] = {
      {"whole keys in memory", 21, 0, 21, 21, 200000, 0, false},
      {"whole keys through the work file", 21, 0, 21, 21, 30000, 0x4000,
       true},
      {"shorter than the key span", 21, 0, 21, 5, 20000, 0, false},
      {"short and through the work file", 21, 0, 21, 5, 30000, 0x4000, true},
      {"a key in longer records", 300, 3, 6, 300, 5000, 0, false},
      {"a key in longer records, several merges", 300, 3, 6, 300, 8000,
       0x100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(5);
    std::string all(c.count * c.length, ' ');
    for (std::size_t i = 0; i < all.size(); ++i) {
      all[i] = "AB a\x90\xff"[random() % 6];
    }
    std::vector<std::string> outputs[2];
    SortFile::Statistics statistics[2];
    for (bool many : {false, true}) {
      FaultPlatform platform;
      setBudget(platform, c.maxLength, c.extraBudget);
      zim::Run run(platform, "ZIMXREXE");
      SortFile sort(run, kWorkName, 0, c.maxLength);
      sort.startSort(c.keyOffset, c.keyLength);
      std::memset(sort.area(), 'q', c.maxLength);
      for (std::size_t done = 0; done < c.count;) {
        const std::size_t n =
            many ? std::min<std::size_t>(c.count - done,
                                         random() % 4 == 0 ? random() % 2
                                                           : random() % 9000)
                 : 1;
        if (many) {
          sort.releaseRecords(all.data() + done * c.length, n, c.length);
          if (c.length >= c.keyOffset + c.keyLength) {
            ASSERT_EQ(std::string(sort.area(), c.maxLength),
                      std::string(c.maxLength, 'q'));
          }
        } else {
          std::memcpy(sort.area(), all.data() + done * c.length, c.length);
          sort.releaseRecord(c.length);
        }
        EXPECT_EQ(sort.status(), FileStatus::ok());
        done += n;
      }
      sort.endInputPhase();
      outputs[many] = drain(sort);
      statistics[many] = sort.statistics();
      sort.endSort();
      EXPECT_TRUE(names().empty());
    }
    std::vector<std::string> records;
    for (std::size_t i = 0; i < c.count; ++i) {
      records.push_back(all.substr(i * c.length, c.length));
    }
    EXPECT_EQ(outputs[0], reference(records, c.keyOffset, c.keyLength));
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(statistics[1].runs, statistics[0].runs);
    EXPECT_EQ(statistics[1].merges, statistics[0].merges);
    EXPECT_EQ(statistics[0].runs > 0, c.spills);
  }
}

// The machine gives the store far less than the budget: the sort spills
// where the memory ended and forms its runs in what it got, with the same
// output as in memory.
TEST_F(SortFileTest, MachineGivingLessThanTheBudgetSpills) {
  FaultPlatform platform;
  platform.setPhysicalMemory(std::uint64_t{4} << 30);
  platform.failCall(Call::kMapMemory, ENOMEM, 4);
  zim::Run run(platform, "ZIMREEXE");
  SortFile sort(run, kWorkName, 0, 300);
  std::vector<std::string> records = randomRecords(40000, 300, 3, 6, 9);
  EXPECT_EQ(sortAll(sort, 3, 6, records), reference(records, 3, 6));
  EXPECT_GT(sort.statistics().runs, 1u);
  EXPECT_TRUE(names().empty());
}

TEST_F(SortFileTest, PresortedAndDescendingInputThroughWorkFile) {
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    FaultPlatform platform;
    platform.setEnv("ZIMSORT_MEMORY",
                    std::to_string(SortFile::minimumBudget(40) + 8192));
    zim::Run run(platform, "ZIMPPATH");
    SortFile sort(run, kWorkName, 20, 40);
    std::vector<std::string> records;
    for (int i = 0; i < 10000; ++i) {
      char key[21];
      std::snprintf(key, sizeof key, "%020d", descending ? 10000 - i : i);
      records.emplace_back(key);
    }
    std::vector<std::string> expected = reference(records, 0, 20);
    EXPECT_EQ(sortAll(sort, 0, 20, records), expected);
    EXPECT_GT(sort.statistics().runs, 1u);
  }
}

// The work file's blocks grow with the budget: 4096 blocks of a 64th of
// it. 40 MB of records pass through the work file under a budget of 1 MB
// (blocks of 16 KB, 64 MB), where blocks of 8 KB would hold only 32 MB.
TEST_F(SortFileTest, WorkFileHoldsSixtyFourTimesTheBudget) {
  FaultPlatform platform;
  platform.setEnv("ZIMSORT_MEMORY", "1M");
  zim::Run run(platform, "ZIMREEXE");
  SortFile sort(run, kWorkName, 28, 2075);
  sort.startSort(4, 8);
  constexpr std::size_t kCount = 200000;
  char record[200];
  for (std::size_t i = 0; i < kCount; ++i) {
    std::memset(record, 'x', sizeof record);
    std::snprintf(record, sizeof record, "0000%08zu", (i * 7919) % kCount);
    record[12] = 'x';
    std::memcpy(sort.area(), record, sizeof record);
    sort.releaseRecord(sizeof record);
  }
  sort.endInputPhase();
  std::size_t returned = 0;
  std::string last;
  while (sort.returnRecord().isOk()) {
    std::string key(sort.record().substr(4, 8));
    ASSERT_LE(last, key);
    last = key;
    ++returned;
  }
  EXPECT_EQ(returned, kCount);
  EXPECT_GT(sort.statistics().runs, 30u);
  sort.endSort();
}

TEST_F(SortFileTest, WorkFileLivesOnlyWhileSortHoldsTooMuch) {
  FaultPlatform platform;
  platform.setEnv("ZIMSORT_MEMORY", "200K");
  zim::Run run(platform, "ZIMPREOR");
  SortFile sort(run, "ZIMPREOR.$S1", 31, 200);
  std::vector<std::string> records = randomRecords(6000, 200, 4, 10, 3);
  sort.startSort(4, 10);
  for (std::size_t i = 0; i < records.size(); ++i) {
    release(sort, records[i]);
    if (i == 0) {
      EXPECT_TRUE(names().empty());
    }
  }
  EXPECT_EQ(names(), std::vector<std::string>{"ZIMPREOR.$S1"});
  sort.endInputPhase();
  std::vector<std::string> expected = reference(records, 4, 10);
  // The output side stops early: what it took is the start of the order.
  for (std::size_t i = 0; i < 100; ++i) {
    ASSERT_EQ(sort.returnRecord(), FileStatus::ok());
    ASSERT_EQ(sort.record(), expected[i]);
  }
  sort.endSort();
  EXPECT_TRUE(names().empty());
  // A new sort may start and uses the work file again.
  EXPECT_EQ(sortAll(sort, 4, 10, records), expected);
  EXPECT_TRUE(names().empty());
}

TEST_F(SortFileTest, ReplacesFileOrLinkOfTheWorkName) {
  std::ofstream("target") << "keep me";
  std::ofstream(kWorkName) << "old";
  fs::create_symlink("target", "link");
  for (bool link : {false, true}) {
    if (link) {
      fs::remove(kWorkName);
      fs::rename("link", kWorkName);
    }
    FaultPlatform platform;
    platform.setEnv("ZIMSORT_MEMORY", "200K");
    zim::Run run(platform, "ZIMREEXE");
    SortFile sort(run, kWorkName, 28, 300);
    std::vector<std::string> records = randomRecords(3000, 300, 4, 15, 5);
    sort.startSort(4, 15);
    for (const std::string& r : records) release(sort, r);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(kWorkName)));
    sort.endInputPhase();
    EXPECT_EQ(drain(sort), reference(records, 4, 15));
    sort.endSort();
    std::vector<std::string> left = {"target"};
    if (!link) left.insert(left.begin(), "link");
    EXPECT_EQ(names(), left);
  }
  EXPECT_EQ(test::readBytes("target"), "keep me");
}

using SortFileDeathTest = SortFileTest;

// The call site every death test below makes its calls from, so that the
// fatal report, offset included, is known byte for byte.
constexpr CallSite kSite = CallSite::current("sort_file_test.cc", 1000);

// The fatal report of `message` at kSite as standard error shows it.
std::string reportAtSite(const char* program, const char* message) {
  return std::string("\r\n\n") + message +
         "\r\nError detected at offset 60C9 in segment 00 of program " +
         program + "\r\n";
}

// Sorts `count` records of `length` bytes (keys from the record number)
// into a sort of the given budget; `site` is where each call is made.
// `many`: all in one releaseRecords from one array.
void releaseMany(SortFile& sort, std::size_t count, std::size_t length,
                 const CallSite& site, bool many = false) {
  std::string all(many ? count * length : 0, 'r');
  for (std::size_t i = 0; i < count; ++i) {
    char* record = many ? all.data() + i * length : sort.area();
    std::memset(record, 'r', length);
    char key[24];
    std::snprintf(key, sizeof key, "%010zu", count - i);
    std::memcpy(record, key, 10);
    if (!many) sort.releaseRecord(length, site);
  }
  if (many) sort.releaseRecords(all.data(), count, length, site);
}

TEST_F(SortFileDeathTest, FailuresReportAndRemoveTheWorkFile) {
  struct Case {
    const char* name;
    const char* budget;
    Call call;
    int error;
    long writeLimit;
    std::size_t count;
    std::size_t length;
    const char* message;
  };
  const Case cases[] = {
      {"budget too small", "1K", Call::kStat, 0, 0, 1, 40,
       "BQ: Out of memory in SORT/MERGE"},
      {"disk full", "200K", Call::kPwrite, ENOSPC, 0, 5000, 40,
       "BQ: Error writing SORT/MERGE file"},
      {"short write", "200K", Call::kStat, 0, 4096, 5000, 40,
       "BQ: Error writing SORT/MERGE file"},
      {"access denied", "200K", Call::kOpen, EACCES, 0, 5000, 40,
       "Error status 91 creating SORT/MERGE file"},
      {"more than 4096 blocks", "200K", Call::kStat, 0, 0, 4097, 8000,
       "BQ: SORT/MERGE capacity exceeded"},
      {"more than 64 times the budget", "512K", Call::kStat, 0, 0, 200000,
       200,
       "BQ: SORT/MERGE capacity exceeded"},
  };
  // Released one by one, and all at once: the failing record ends the run
  // the same way.
  for (const Case& c : cases) {
    for (bool many : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (many ? ", at once" : ""));
      FaultPlatform platform;
      platform.setEnv("ZIMSORT_MEMORY", c.budget);
      if (c.error != 0) platform.failCall(c.call, c.error);
      if (c.writeLimit != 0) platform.limitWrites(c.writeLimit);
      zim::Run run(platform, "ZIMREEXE");
      SortFile sort(run, kWorkName, 0, 8000);
      const CallSite& site = kSite;
      EXPECT_EXIT(
          {
            sort.startSort(0, 10, site);
            releaseMany(sort, c.count, c.length, site, many);
            sort.endInputPhase(site);
          },
          ::testing::ExitedWithCode(99),
          test::exactly(reportAtSite("ZIMREEXE", c.message)));
      EXPECT_TRUE(names().empty());
    }
  }
}

TEST_F(SortFileDeathTest, TinyPhysicalMemoryIsOutOfMemory) {
  FaultPlatform platform;
  platform.setPhysicalMemory(64 << 10);
  zim::Run run(platform, "ZIMPPATH");
  SortFile sort(run, kWorkName, 20, 20);
  const CallSite& site = kSite;
  EXPECT_EXIT(sort.startSort(0, 20, site), ::testing::ExitedWithCode(99),
              test::exactly(
                  reportAtSite("ZIMPPATH", "BQ: Out of memory in SORT/MERGE")));
}

TEST_F(SortFileDeathTest, DirectoryInPlaceOfWorkFile) {
  fs::create_directory(kWorkName);
  FaultPlatform platform;
  platform.setEnv("ZIMSORT_MEMORY", "200K");
  zim::Run run(platform, "ZIMXREXE");
  SortFile sort(run, kWorkName, 21, 21);
  sort.startSort(0, 21);
  const CallSite& site = kSite;
  EXPECT_EXIT(releaseMany(sort, 20000, 21, site), ::testing::ExitedWithCode(99),
              test::exactly(reportAtSite(
                  "ZIMXREXE", "Error status 97 creating SORT/MERGE file")));
  EXPECT_TRUE(fs::is_directory(kWorkName));
}

TEST_F(SortFileDeathTest, ReadErrorOfTheWorkFileIsFatal) {
  FaultPlatform platform;
  platform.setEnv("ZIMSORT_MEMORY", "200K");
  platform.failCall(Call::kPread, EIO);
  zim::Run run(platform, "ZIMXREXE");
  SortFile sort(run, kWorkName, 21, 21);
  sort.startSort(0, 21);
  const CallSite& site = kSite;
  releaseMany(sort, 20000, 21, site);
  EXPECT_EXIT(sort.endInputPhase(site), ::testing::ExitedWithCode(99),
              test::exactly(reportAtSite(
                  "ZIMXREXE", "BQ: File status 97 on ZIMREORG.TMP")));
  EXPECT_TRUE(names().empty());
}

// Another process truncates the work file under the sort: what comes back
// is not what went in, so the run ends with the read-error report, never
// with fewer records and status "10". The file is cut for real, while
// runs are still being written (later blocks then leave a hole that
// reads as zeros), after the input, or while the output side reads.
TEST_F(SortFileDeathTest, WorkFileTruncatedUnderTheSort) {
  struct Case {
    const char* name;
    std::size_t releasedBefore;  // records released before the cut
    std::size_t returnedBefore;  // records returned before the cut
    off_t size;                  // what the file is cut to
  };
  const Case cases[] = {
      {"emptied while runs are written", 10000, 0, 0},
      {"halved while runs are written", 10000, 0, -2},
      {"emptied after the input", 20000, 0, 0},
      {"halved while the output side reads", 20000, 100, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultPlatform platform;
    platform.setEnv("ZIMSORT_MEMORY", "200K");
    zim::Run run(platform, "ZIMXREXE");
    SortFile sort(run, kWorkName, 21, 21);
    const CallSite& site = kSite;
    auto cut = [&] {
      off_t size = c.size;
      if (size < 0) size = static_cast<off_t>(fs::file_size(kWorkName)) / -size;
      ASSERT_EQ(::truncate(kWorkName, size), 0);
    };
    EXPECT_EXIT(
        {
          sort.startSort(0, 21, site);
          releaseMany(sort, c.releasedBefore, 21, site);
          if (c.returnedBefore == 0) cut();
          releaseMany(sort, 20000 - c.releasedBefore, 21, site);
          sort.endInputPhase(site);
          for (std::size_t i = 0; i < c.returnedBefore; ++i) {
            sort.returnRecord(site);
          }
          if (c.returnedBefore != 0) cut();
          while (sort.returnRecord(site).isOk()) {
          }
          std::exit(0);
        },
        ::testing::ExitedWithCode(99),
        test::exactly(
            reportAtSite("ZIMXREXE", "BQ: File status 97 on ZIMREORG.TMP")));
    EXPECT_TRUE(names().empty());
  }
}

TEST_F(SortFileDeathTest, CallOutOfOrderIsWrongMode) {
  FaultPlatform platform;
  zim::Run run(platform, "ZIMPPATH");
  SortFile sort(run, kWorkName, 20, 20);
  const CallSite& site = kSite;
  EXPECT_EXIT(sort.returnRecord(site), ::testing::ExitedWithCode(99),
              test::exactly(reportAtSite(
                  "ZIMPPATH", "BQ: File status 95 on <UNOPENED-FILE>")));
  const char records[42] = {};
  EXPECT_EXIT(sort.releaseRecords(records, 2, 20, site),
              ::testing::ExitedWithCode(99),
              test::exactly(reportAtSite(
                  "ZIMPPATH", "BQ: File status 95 on <UNOPENED-FILE>")));
  // No record is no call.
  sort.releaseRecords(records, 0, 20, site);
  sort.startSort(0, 20);
  EXPECT_EXIT(sort.releaseRecord(21, site), ::testing::ExitedWithCode(99),
              test::exactly(reportAtSite(
                  "ZIMPPATH", "BQ: File status 95 on <UNOPENED-FILE>")));
  EXPECT_EXIT(sort.releaseRecords(records, 2, 21, site),
              ::testing::ExitedWithCode(99),
              test::exactly(reportAtSite(
                  "ZIMPPATH", "BQ: File status 95 on <UNOPENED-FILE>")));
}

}  // namespace
}  // namespace zim
