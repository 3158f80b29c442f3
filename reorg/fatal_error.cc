// SPDX-License-Identifier: MIT

#include "reorg/fatal_error.h"

#include <array>
#include <cstring>

namespace zim::reorg {

// Shows one 32-character line, then sets the return code before stopping the run.
void fatalError(Run& run, std::string_view errorText) {
  static constexpr std::string_view kPrefix = "FATAL ERROR ";
  std::array<char, kPrefix.size() + 20> line;
  line.fill(' ');
  std::memcpy(line.data(), kPrefix.data(), kPrefix.size());
  // A text under 20 characters leaves the filled blanks behind it; a longer one is cut.
  std::memcpy(line.data() + kPrefix.size(), errorText.data(),
              errorText.size() < 20 ? errorText.size() : 20);
  run.console().showLine({line.data(), line.size()});
  run.setReturnCode(kFatalReturnCode);
  run.stopRun();
}

}  // namespace zim::reorg
