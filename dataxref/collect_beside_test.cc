// SPDX-License-Identifier: MIT
// The references are worked out on a second thread when the platform
// gives one: the run's bytes and the files it leaves must be those of a
// run with a single thread, also when a read of the configuration fails,
// when the sort fails, and when both would.

#include "dataxref/collect_beside.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/fault_platform.h"
#include "common/testing/one_thread.h"
#include "dataxref/program.h"
#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

// The test platform with no second thread to give.
using OneThreadPlatform = OneThread<FaultPlatform>;

// The test platform with threads and so many processors (0: the
// machine's), so that the references are worked out by one worker or many,
// or, on one processor, by the run's thread alone.
class ProcessorsPlatform : public FaultPlatform {
 public:
  explicit ProcessorsPlatform(unsigned processors) : processors_(processors) {}
  unsigned processors() override {
    return processors_ != 0 ? processors_ : FaultPlatform::processors();
  }

 private:
  unsigned processors_;
};

// Over 512 KB of records, so that the configuration is read in several
// reads and its references fill many batches: items, PROs with their
// uses, display values with names and expressions. With `manyNames` a
// loop text names 30 items in each PRO, so that each batch gives many
// records; `filler` lines that give no reference come first.
std::string largeConfig(bool manyNames = false, int filler = 0) {
  std::vector<std::string> lines(static_cast<std::size_t>(filler),
                                 "ADDADI? nothing to collect here");
  char text[80];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(text, sizeof text, "ENTDIN: D%04d", i);
    lines.emplace_back(text);
  }
  lines.emplace_back("ENTDBN: BASE");
  for (int p = 0; p < 3000; ++p) {
    std::snprintf(text, sizeof text, "ENTPRN: P%04d", p);
    lines.emplace_back(text);
    for (int k = 0; k < 1 + p % 7; ++k) {
      std::snprintf(text, sizeof text, "ENTODN: D%04d", (p * 7 + k * 13) % 3000);
      lines.emplace_back(text);
    }
    std::snprintf(text, sizeof text, "DSPOUT: =D%04d TEXT -D%04d %%D%04d",
                  p % 3000, (p * 3) % 3000, (p * 11) % 3000);
    lines.emplace_back(text);
    lines.emplace_back("ADDADI? none of the collector's");
    if (manyNames) {
      std::string names = "LOPOUT:";
      for (int k = 0; k < 30; ++k) {
        std::snprintf(text, sizeof text, " =D%04d", (p * 17 + k) % 3000);
        names += text;
      }
      lines.push_back(names);
    }
    std::snprintf(text, sizeof text, "ENTXPR: =D%04d+D%04d*(D%04d-2)",
                  (p * 5) % 3000, (p * 9) % 3000, (p * 2) % 3000);
    lines.emplace_back(text);
    if (p % 10 == 0) {
      std::snprintf(text, sizeof text, "ENTDBR: D%04d D%04d", p % 3000,
                    (p * 13) % 3000);
      lines.emplace_back(text);
    }
  }
  return config(lines);
}

struct Outcome {
  ProcessResult result;
  std::vector<std::pair<std::string, std::string>> files;  // left behind
};

struct Faults {
  int readsBefore = -1;  // reads of the configuration that succeed; -1: all
  const char* memory = nullptr;  // ZIMSORT_MEMORY, if set
  Call workCall = Call::kLock;   // kLock: no fault of the work file
  int workError = 0;
  int workSkip = 0;
  const char* binding = "IN.CFG";  // DDIN, with its options
};

Outcome runWith(FaultPlatform& platform, const std::string& input,
                const Faults& faults) {
  TempDir dir;
  dir.write("IN.CFG", input);
  platform.setEnv("DDIN", faults.binding);
  if (faults.memory != nullptr) platform.setEnv("ZIMSORT_MEMORY", faults.memory);
  if (faults.readsBefore >= 0) {
    platform.failCall(Call::kRead, EIO, faults.readsBefore);
  }
  if (faults.workError != 0) {
    platform.failCall(faults.workCall, faults.workError, faults.workSkip);
  }
  Outcome outcome;
  outcome.result =
      runForked([&] { dataxref::runZimxrexe(platform); }, dir.path());
  for (const std::string& name : dir.list()) {
    outcome.files.emplace_back(name, dir.read(name));
  }
  return outcome;
}

// Runs with threads on `processors` and with none; expects the same in
// every byte and returns the run with one thread.
ProcessResult expectSameRuns(const std::string& input, const Faults& faults,
                             unsigned processors = 0) {
  ProcessorsPlatform threads(processors);
  OneThreadPlatform single;
  const Outcome a = runWith(threads, input, faults);
  const Outcome b = runWith(single, input, faults);
  EXPECT_EQ(a.result.exitCode, b.result.exitCode);
  expectSameBytes(a.result.out, b.result.out, "standard output");
  expectSameBytes(a.result.err, b.result.err, "standard error");
  EXPECT_EQ(a.files.size(), b.files.size());
  for (std::size_t i = 0; i < a.files.size() && i < b.files.size(); ++i) {
    EXPECT_EQ(a.files[i].first, b.files[i].first);
    expectSameBytes(a.files[i].second, b.files[i].second, a.files[i].first);
  }
  return b.result;
}

TEST(CollectBeside, BytesOfOneThreadWhateverFails) {
  const std::string input = largeConfig();
  ASSERT_GT(input.size(), 512u * 1024);
  const int kAll = -1;
  const Faults table[] = {
      {},
      {kAll, kSpillingMemory},
      {kAll, "4M"},
      // The first read, one after the first, second and third buffers.
      {0},
      {1},
      {2},
      {3},
      {1, kSpillingMemory},
      {2, kSpillingMemory},
      // The work file: not created, or full at its first write or later.
      {1, kSpillingMemory, Call::kOpen, EACCES, 1},
      {kAll, kSpillingMemory, Call::kOpen, EACCES, 1},
      {1, kSpillingMemory, Call::kPwrite, ENOSPC, 0},
      {kAll, kSpillingMemory, Call::kPwrite, ENOSPC, 9},
      {kAll, kSpillingMemory, Call::kPread, EIO, 0},
  };
  for (const Faults& faults : table) {
    for (unsigned processors : {0u, 1u, 2u, 6u}) {
      SCOPED_TRACE(std::to_string(faults.readsBefore) + " " +
                   (faults.memory ? faults.memory : "-") + " " +
                   std::to_string(faults.workError) + " after " +
                   std::to_string(faults.workSkip) + ", processors " +
                   std::to_string(processors));
      const ProcessResult single = expectSameRuns(input, faults, processors);
      if (faults.readsBefore < 0 && faults.workError == 0) {
        EXPECT_EQ(single.exitCode, 0);
        EXPECT_EQ(single.err, "");
      } else {
        EXPECT_EQ(single.exitCode, 99);
      }
    }
  }
}

// A configuration of many more blocks than the run's thread may read ahead
// of the oldest one not handed on, so that the reading waits for it again
// and again, and every block's memory is used many times over: through, a
// read that fails late, and the sort spilling, also failing under it.
TEST(CollectBeside, BytesOfOneThreadOverManyBlocks) {
  std::string input;
  for (int copy = 0; copy < 8; ++copy) input += largeConfig(copy % 2 == 1);
  ASSERT_GT(input.size(), 24u * 256 * 1024);
  const int kAll = -1;
  const Faults table[] = {
      {},
      {20},
      {kAll, kSpillingMemory},
      {15, kSpillingMemory},
      {kAll, kSpillingMemory, Call::kPwrite, ENOSPC, 40},
  };
  for (const Faults& faults : table) {
    for (unsigned processors : {0u, 3u}) {
      SCOPED_TRACE(std::to_string(faults.readsBefore) + " " +
                   (faults.memory ? faults.memory : "-") + " " +
                   std::to_string(faults.workError) + ", processors " +
                   std::to_string(processors));
      const ProcessResult single = expectSameRuns(input, faults, processors);
      EXPECT_EQ(single.exitCode,
                faults.readsBefore < 0 && faults.workError == 0 ? 0 : 99);
    }
  }
}

// Lines whose tag and name are read only by the reading rules: a TAB in
// the tag or the name, a tag without its blank, a record cut to fewer
// characters than a tag and a name, TABs kept as they are, a lone LF, a
// value longer than the record area, lines ended by CR FF or by CR alone;
// each among records enough for many blocks, so that a block ends at
// every kind of line; and a line longer than two reads.
std::string oddConfig() {
  const std::string odd[] = {
      "ENTODN:\tD0001",       "ENTODN:",
      "ENTPRN:\tP9999",       "DSPOUT: =D0002\t-D0003 %D0004",
      "DSPOUT:\t=D0005",      "ENTODN: D00\t06",
      "ENTODN: D0007\nX",     "ENTXPR:\t=D0008+D0009",
      "ENTDIN:\tD0010",       "ENTODN",
      "LOPOUT:" + std::string(1500, '=') + " =D0011",
      "ENTDBR: D0012\tD0013",
  };
  const char* endings[] = {"\r\n", "\r\f", "\r"};
  std::string input;
  char text[80];
  for (int i = 0; i < 40000; ++i) {
    if (i % 7 == 0) {
      input += odd[(i / 7) % std::size(odd)];
    } else {
      std::snprintf(text, sizeof text, i % 3 == 0 ? "ENTODN: D%04d"
                                       : i % 3 == 1 ? "DSPOUT: =D%04d TEXT"
                                                    : "ADDADI? D%04d",
                    i % 3000);
      input += text;
    }
    input += endings[i % 3];
    if (i == 2000) input += "DSPOUT: =D0014" + std::string(600000, ' ') + "\r\n";
  }
  return input;
}

// Those lines read through and with a failing read (also one in the long
// line), in memory and spilling.
TEST(CollectBeside, RecordsAsTheReadingRulesMakeThem) {
  const std::string input = oddConfig();
  ASSERT_GT(input.size(), 5u * 256 * 1024);
  const Faults table[] = {
      {},
      {-1, nullptr, Call::kLock, 0, 0, "IN.CFG[n]"},
      {-1, nullptr, Call::kLock, 0, 0, "IN.CFG[t11]"},
      {-1, kSpillingMemory},
      {1},
      {2},
      {3},
      {1, kSpillingMemory},
      {2, nullptr, Call::kLock, 0, 0, "IN.CFG[t11]"},
  };
  for (const Faults& faults : table) {
    for (unsigned processors : {0u, 2u}) {
      SCOPED_TRACE(std::string(faults.binding) + " " +
                   std::to_string(faults.readsBefore) + " " +
                   (faults.memory ? faults.memory : "-") + ", processors " +
                   std::to_string(processors));
      const ProcessResult single = expectSameRuns(input, faults, processors);
      EXPECT_EQ(single.exitCode, faults.readsBefore < 0 ? 0 : 99);
    }
  }
}

bool sortFails(const ProcessResult& r) {
  return r.err.find("BQ: Error writing SORT/MERGE file") != std::string::npos;
}

// Searched on one thread: how many writes of the work file may succeed
// before the failing read comes first, with the `readsBefore` reads of
// the configuration that succeed. Below that the sort fails first.
int firstWriteAfterTheRead(const std::string& input, int readsBefore) {
  int low = 0;
  int high = 1000;
  while (low < high) {
    const int middle = (low + high) / 2;
    OneThreadPlatform single;
    const Faults faults{readsBefore, kSpillingMemory, Call::kPwrite, ENOSPC,
                        middle};
    if (sortFails(runWith(single, input, faults).result)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// A read that fails after the first buffer, and a full disk under the work
// file at one of its writes: the writes that the records read before need
// fail before the read does. The last of them, on records that are still
// being worked out, or not yet handed over, when the read fails, is found
// on one thread; the records before the read move with the lines that
// come first, so that it falls at every place of a batch.
TEST(CollectBeside, AFailingSortBeforeAFailingRead) {
  for (bool manyNames : {false, true}) {
    for (int filler = 0; filler < 8 * 256; filler += 256) {
      SCOPED_TRACE(std::to_string(manyNames) + " " + std::to_string(filler));
      const std::string input = largeConfig(manyNames, filler);
      auto faults = [](int skip) -> Faults {
        return {1, kSpillingMemory, Call::kPwrite, ENOSPC, skip};
      };
      // The first write that the read's failure comes before.
      const int low = firstWriteAfterTheRead(input, 1);
      ASSERT_GT(low, 1);
      ASSERT_LT(low, 1000);
      for (int skip : {0, low - 2, low - 1, low}) {
        SCOPED_TRACE(skip);
        const ProcessResult single = expectSameRuns(input, faults(skip));
        EXPECT_EQ(single.exitCode, 99);
        if (skip < low) {
          EXPECT_TRUE(sortFails(single)) << visible(single.err);
        } else {
          EXPECT_NE(single.err.find("BQ: File status 97 on IN.CFG"),
                    std::string::npos)
              << visible(single.err);
        }
      }
    }
  }
}

// A read that fails once a line longer than two reads has ended, and a
// full disk under the work file at one of its writes: the records after
// that line, read by the same read that ends it, reach the sort before
// the next read fails, on every path, also when the write they need is
// the one that fails.
TEST(CollectBeside, AFailingSortBeforeAFailingReadAfterALongLine) {
  const std::string input = oddConfig();
  auto faults = [](int skip) -> Faults {
    return {3, kSpillingMemory, Call::kPwrite, ENOSPC, skip};
  };
  const int low = firstWriteAfterTheRead(input, 3);
  ASSERT_GT(low, 1);
  ASSERT_LT(low, 1000);
  for (int skip : {low - 1, low}) {
    SCOPED_TRACE(skip);
    const ProcessResult single = expectSameRuns(input, faults(skip));
    EXPECT_EQ(sortFails(single), skip < low) << visible(single.err);
  }
}

}  // namespace
}  // namespace zim::testing
