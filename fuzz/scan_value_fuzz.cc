// SPDX-License-Identifier: MIT
// Runs prepareExpression and scanValue on fuzzed values. The first byte
// chooses the section (every token counts, or only marked ones) and
// whether the value is an expression. Every name found must be 1 to 8
// characters without a blank or a tilde, at most two per token of at most
// 40 tokens; and trailing blanks must change nothing: the value with
// blanks added scans to the same names, and prepares to the same bytes
// followed by the blanks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dataxref/scan_value.h"

namespace {

using zim::dataxref::NameSink;

class Names : public NameSink {
 public:
  void nameFound(std::string_view name, bool special) override {
    if (name.empty() || name.size() > 8 ||
        name.find_first_of(" ~") != std::string_view::npos) {
      std::abort();
    }
    found.emplace_back(std::string(name) + (special ? "*" : ""));
  }
  std::vector<std::string> found;
};

std::vector<std::string> scan(std::string& value, bool everyToken,
                              bool expression) {
  if (expression) zim::dataxref::prepareExpression(value);
  Names names;
  zim::dataxref::scanValue(value, everyToken, names);
  if (names.found.size() > 2 * zim::dataxref::kMaxTokens) std::abort();
  return names.found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  const bool everyToken = (data[0] & 1) != 0;
  const bool expression = (data[0] & 2) != 0;
  const std::size_t blanks = data[0] >> 2;
  std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string padded = value + std::string(blanks, ' ');

  std::vector<std::string> names = scan(value, everyToken, expression);
  std::vector<std::string> paddedNames = scan(padded, everyToken, expression);
  if (names != paddedNames) std::abort();
  if (padded != value + std::string(blanks, ' ')) std::abort();
  return 0;
}
