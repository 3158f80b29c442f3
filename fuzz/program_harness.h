// SPDX-License-Identifier: MIT
// ProgramHarness: runs one of the five programs in this process on fuzzed
// configuration bytes and checks what every run must keep, whatever its
// input:
//
//   - the run ends through the platform's exit, with 0 or 99, or for the
//     PRO reorganizers also 16 or 64 (anything else, an escaping signal
//     or a sanitizer report is a finding);
//   - standard error holds exactly one fatal report after 99, else nothing;
//   - the input file is unchanged;
//   - after exit code 0 no work file is left behind, and an output file
//     ends in its Ctrl-Z.
//
// The first byte of the input chooses the run's environment: the sort's
// memory budget (so that some runs sort through the work file), the
// input's and the output's format letters. The rest is the configuration.
// Each run starts in an empty scratch directory.

#ifndef FUZZ_PROGRAM_HARNESS_H_
#define FUZZ_PROGRAM_HARNESS_H_

#include <cstddef>
#include <cstdint>

#include "common/platform.h"

namespace zim::fuzz {

struct ProgramUnderFuzz {
  const char* name;  // the program's 8-character name
  void (*run)(Platform& platform);
  bool writesOutput;      // the three reorganizers write DDOUT
  bool endsWithOwnCodes;  // the PRO reorganizers end with 16 and 64 too
};

void fuzzProgram(const ProgramUnderFuzz& program, const std::uint8_t* data,
                 std::size_t size);

}  // namespace zim::fuzz

#endif  // FUZZ_PROGRAM_HARNESS_H_
