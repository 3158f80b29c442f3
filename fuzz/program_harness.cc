// SPDX-License-Identifier: MIT

#include "fuzz/program_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/sort_file.h"
#include "common/suite.h"
#include "fuzz/fuzz_platform.h"
#include "common/testing/file_bytes.h"

namespace zim::fuzz {
namespace {

// The largest record any program sorts, so that every budget chosen can
// start a sort.
constexpr std::size_t kLongestSortRecord = suite::kLongestSortRecord;

// Failed checks on a run end here. The report goes to the process's real stderr, not through
// FuzzPlatform, and abort makes the fuzzer keep the input.
[[noreturn]] void finding(const ProgramUnderFuzz& program, int code,
                          std::string_view what, const std::string& err) {
  std::fprintf(stderr, "%s (exit code %d): %.*s\nstandard error: %zu bytes\n",
               program.name, code, static_cast<int>(what.size()), what.data(),
               err.size());
  // Written by length, since a NUL in the text would cut a %s short.
  std::fwrite(err.data(), 1, err.size(), stderr);
  std::abort();
}

bool exists(const char* name) { return ::access(name, F_OK) == 0; }

std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  // Stepping by one also counts overlapping matches: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace

void fuzzProgram(const ProgramUnderFuzz& program, const std::uint8_t* data,
                 std::size_t size) {
  if (size == 0) return;
  const std::uint8_t options = data[0];
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string& dir = scratchDirectory();
  clearDirectory(dir);
  if (::chdir(dir.c_str()) != 0) std::abort();
  test::writeBytes("IN.CFG", input);

  FuzzPlatform platform;
  static const char* const kInputFormats[] = {"", "[t]", "[n]", "[u]"};
  static const char* const kOutputFormats[] = {"", "[t]", "[n]", "[u]"};
  // Options 0x46, for example, sets UT-S-DDIN to IN.CFG[t] (bit 6 set, bits 2-3 are 1), DDOUT to
  // plain OUT.CFG (bits 4-5 are 0) and, from the low bits 2, a sort budget of the minimum plus
  // 16384.
  platform.setEnv((options & 0x40) ? "UT-S-DDIN" : "DDIN",
                  std::string("IN.CFG") + kInputFormats[(options >> 2) & 3]);
  platform.setEnv("DDOUT",
                  std::string("OUT.CFG") + kOutputFormats[(options >> 4) & 3]);
  // Step 0 leaves ZIMSORT_MEMORY unset; steps 1 to 3 add 0, 16384 or 32768 bytes to the smallest
  // budget that can still sort the longest record.
  if (unsigned step = options & 3; step != 0) {
    std::size_t budget =
        SortFile::minimumBudget(kLongestSortRecord) + (step - 1) * 16384;
    platform.setEnv("ZIMSORT_MEMORY", std::to_string(budget));
  }

  // Stays -1 if the program returns without calling exit, which the exit code check below then
  // reports.
  int code = -1;
  try {
    program.run(platform);
  } catch (const RunEnded& ended) {
    code = ended.code;
  }
  const std::string& err = platform.err();

  bool ownCode = program.endsWithOwnCodes && (code == 16 || code == 64);
  if (code != 0 && code != 99 && !ownCode) {
    finding(program, code, "an exit code the program never gives", err);
  }
  if (code == 99) {
    const std::string tail =
        std::string(" in segment 00 of program ") + program.name + "\r\n";
    // rfind from position 0 tests for a prefix. The size test must come before the compare, or the
    // subtraction would wrap around for a text shorter than the tail.
    if (err.rfind("\r\n\n", 0) != 0 || err.size() < tail.size() ||
        err.compare(err.size() - tail.size(), tail.size(), tail) != 0 ||
        count(err, "Error detected at offset ") != 1) {
      finding(program, code, "standard error is not one fatal report", err);
    }
  } else if (!err.empty()) {
    finding(program, code, "standard error written without exit code 99",
            err);
  }
  if (test::readBytes("IN.CFG") != input) {
    finding(program, code, "the input file changed", err);
  }
  // Other exit codes may leave work files or a partial output, so neither is checked after them.
  if (code == 0) {
    for (const char* work : {"ZIMREORG.TMP", "ZIMPREOR.$S1", "ZIMPREOR.$T1"}) {
      if (exists(work)) finding(program, code, work, err);
    }
    if (program.writesOutput) {
      std::string output = test::readBytes("OUT.CFG");
      if (output.empty() || output.back() != '\x1A') {
        finding(program, code, "the output does not end in Ctrl-Z", err);
      }
    }
  }
}

}  // namespace zim::fuzz
