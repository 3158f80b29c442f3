// SPDX-License-Identifier: MIT
// Lines that look like a configuration, for the benchmarks of the line
// file and its decoder: the same bytes for the same size on every machine.

#ifndef BENCH_CONFIG_LINES_H_
#define BENCH_CONFIG_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zim::bench {

// Lines that look like a configuration: tags, 8-character names, texts
// with runs of blanks, now and then a quoted text, a TAB or a long line.
inline std::string makeConfiguration(std::size_t bytes) {
  static constexpr std::string_view kTags[] = {
      "ENTPRN: ", "ENTDPR: ", "EPRINM: ", "ENTDIN: ", "ENTXPR: ",
      "ENTODN: ", "DSPOUT: ", "LOPOUT: ", "MORPRO? ", "SEEONE? "};
  std::uint64_t state = 88172645463325252u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::string out;
  out.reserve(bytes + 4096);
  while (out.size() < bytes) {
    out += kTags[next() % 10];
    for (int i = 0; i < 8; ++i) out += static_cast<char>('A' + next() % 26);
    std::uint64_t shape = next() % 100;
    if (shape < 60) {
      // A text with blank runs, as a display text is laid out.
      int words = static_cast<int>(next() % 8);
      for (int w = 0; w < words; ++w) {
        out.append(1 + next() % 12, ' ');
        for (std::uint64_t k = 2 + next() % 8; k > 0; --k) {
          out += static_cast<char>('A' + next() % 26);
        }
      }
    } else if (shape < 65) {
      out += "  'QUOTED    TEXT'     END";
    } else if (shape < 68) {
      out += "\tTABBED\tVALUE";
    } else if (shape < 69) {
      out.append(300 + next() % 1500, 'X');
    }
    out += "\r\n";
  }
  out += '\x1A';
  return out;
}

}  // namespace zim::bench

#endif  // BENCH_CONFIG_LINES_H_
