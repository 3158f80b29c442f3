// SPDX-License-Identifier: MIT
// The sort's work file changed under a run by another process: cut to
// nothing while the run writes and reads it. The run must never end with
// exit code 0 and records missing: it ends with the sort's read-error
// report, or, when the cut came after the sort had read everything back,
// exactly as it ends undisturbed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/configs.h"
#include "tests/support/e2e.h"
#include "tests/support/expect.h"

namespace zim::testing {
namespace {

// Lines enough that each program's sort goes through its work file for a
// while under kMemory.
std::string largeConfig() {
  std::string text = "INIPRO: P00000\r\n";
  char line[96];
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(line, sizeof line, "ENTPRN: P%05d\r\nENTDIN: D%05d\r\n", i,
                  (i * 7) % 3000);
    text += line;
    for (int k = 0; k < 40; ++k) {
      std::snprintf(line, sizeof line,
                    "ENTXPR: =D%05d+D%05d*D%05d text %03d\r\n",
                    (i * 31 + k) % 3000, (i + k * 7) % 3000, (k * 13) % 3000,
                    k);
      text += line;
    }
  }
  return text;
}

constexpr const char* kMemory = "256K";

TEST(WorkFileChanged, CutUnderTheRunIsAReadError) {
  const std::string input = largeConfig();
  for (const char* program : {"ZIMXREXE", "ZIMREEXE"}) {
    SCOPED_TRACE(program);
    TempDir plain;
    plain.write("IN.CFG", input);
    Environment env{{"DDIN", "IN.CFG"},
                    {"DDOUT", "OUT.CFG"},
                    {"ZIMSORT_MEMORY", kMemory}};
    ProcessResult expected = runProgram(programPath(program), env, plain.path());
    ASSERT_EQ(expected.exitCode, 0) << visible(expected.err);

    int cutInTime = 0;
    for (int delayMs : {0, 0, 1, 2, 5}) {
      SCOPED_TRACE("cut " + std::to_string(delayMs) +
                   " ms after its first block");
      TempDir dir;
      dir.write("IN.CFG", input);
      const std::string work = dir.file("ZIMREORG.TMP");
      std::atomic<bool> done{false};
      std::thread cutter([&] {
        struct stat st {};
        while (!done && (::stat(work.c_str(), &st) != 0 || st.st_size == 0)) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // The file may be gone already: the sort has ended.
        if (!done && ::truncate(work.c_str(), 0) != 0 && errno != ENOENT) {
          ADD_FAILURE() << "the work file could not be cut";
        }
      });
      ProcessResult r = runProgram(programPath(program), env, dir.path());
      done = true;
      cutter.join();
      if (r.exitCode == 0) {
        expectSameBytes(r.out, expected.out, "standard output");
        expectSameBytes(dir.read("OUT.CFG"), plain.read("OUT.CFG"), "DDOUT");
      } else {
        ++cutInTime;
        expectFatal(r, program, "BQ: File status 97 on ZIMREORG.TMP");
        EXPECT_FALSE(dir.exists("ZIMREORG.TMP"));
      }
    }
    // The work file holds records for most of the run: some cut meets it.
    EXPECT_GT(cutInTime, 0);
  }
}

}  // namespace
}  // namespace zim::testing
