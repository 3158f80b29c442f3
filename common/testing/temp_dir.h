// SPDX-License-Identifier: MIT
// TempDir: a fresh directory under the system's temporary directory,
// removed with everything in it when the object goes (permissions that a
// test took away are given back first). The one temporary directory of
// the tests: ScratchDir runs a unit test inside one, the end-to-end tests
// run programs inside one.

#ifndef COMMON_TESTING_TEMP_DIR_H_
#define COMMON_TESTING_TEMP_DIR_H_

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/testing/file_bytes.h"

namespace zim::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zimtest.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      ignored);
    }
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string file(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }
  void write(std::string_view name, std::string_view bytes) const {
    writeBytes(file(name), bytes);
  }
  std::string read(std::string_view name) const {
    return readBytes(file(name));
  }
  // Whether `name` exists, also as a link that leads nowhere.
  bool exists(std::string_view name) const {
    std::error_code ignored;
    return std::filesystem::exists(
        std::filesystem::symlink_status(file(name), ignored));
  }
  // The names in the directory, sorted.
  std::vector<std::string> list() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace zim::test

#endif  // COMMON_TESTING_TEMP_DIR_H_
