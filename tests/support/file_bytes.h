// Whole files as bytes, for tests and fuzz targets.

#ifndef TESTS_SUPPORT_FILE_BYTES_H_
#define TESTS_SUPPORT_FILE_BYTES_H_

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace zim::testing {

// Moves whole files to and from strings in binary mode, so line ends stay as they are; writing
// replaces earlier contents, and a file that cannot be opened reads as an empty string.
inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

}  // namespace zim::testing

#endif  // TESTS_SUPPORT_FILE_BYTES_H_
