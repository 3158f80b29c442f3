// SPDX-License-Identifier: MIT
// The reading rules of a text line file written out byte by byte, as plain
// as they can be said, for tests and fuzz targets to hold the line decoder
// and the line file against. Slow on purpose: nothing here is shared with
// the code it checks.

#ifndef COMMON_TESTING_LINE_MODEL_H_
#define COMMON_TESTING_LINE_MODEL_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zim::test {

// Every record of `bytes` read with records of at most `area` characters.
inline std::vector<std::string> modelRead(std::string_view bytes,
                                          std::size_t area, bool expandTabs) {
  std::vector<std::string> records;
  std::size_t i = 0;
  while (i < bytes.size() && bytes[i] != '\x1A') {
    std::string record;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\x1A') {
      char c = bytes[i++];
      if (c == '\t' && expandTabs) {
        std::size_t next = std::min((record.size() / 8 + 1) * 8, area);
        if (record.size() < next) record.append(next - record.size(), ' ');
      } else if (record.size() < area) {
        record += c;
      }
    }
    if (i < bytes.size() && bytes[i] == '\r') {
      ++i;
      if (i < bytes.size() && (bytes[i] == '\n' || bytes[i] == '\f')) ++i;
    }
    records.push_back(record);
  }
  return records;
}

}  // namespace zim::test

#endif  // COMMON_TESTING_LINE_MODEL_H_
