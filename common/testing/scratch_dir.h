// ScratchDir: a gtest fixture that runs each test in a new empty
// directory of its own, made the current directory (work files are named
// relative to it), and removed with its contents afterwards. Small helpers
// read and write whole files as bytes.

#ifndef COMMON_TESTING_SCRATCH_DIR_H_
#define COMMON_TESTING_SCRATCH_DIR_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace zim::test {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zimtest.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  // The path of `name` inside the scratch directory.
  std::string path(std::string_view name) const {
    return (dir_ / name).string();
  }

  static void writeBytes(const std::string& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in),
            std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

}  // namespace zim::test

#endif  // COMMON_TESTING_SCRATCH_DIR_H_
