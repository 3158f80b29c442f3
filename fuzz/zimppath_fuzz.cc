// SPDX-License-Identifier: MIT
// Runs ZIMPPATH in this process on fuzzed configuration bytes; see
// program_harness.h for what every run is checked for.

#include <cstddef>
#include <cstdint>

#include "fuzz/program_harness.h"
#include "proxref/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const zim::fuzz::ProgramUnderFuzz kProgram = {
      "ZIMPPATH", zim::proxref::runZimppath, false, false};
  zim::fuzz::fuzzProgram(kProgram, data, size);
  return 0;
}
