// SPDX-License-Identifier: MIT
// Whole files as bytes, for the tests, the end-to-end support and the fuzz
// targets: the one way they read and write a file.

#ifndef COMMON_TESTING_FILE_BYTES_H_
#define COMMON_TESTING_FILE_BYTES_H_

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace zim::test {

// Replaces the file's bytes with `bytes`.
inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The file's bytes; empty if it cannot be read.
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

}  // namespace zim::test

#endif  // COMMON_TESTING_FILE_BYTES_H_
