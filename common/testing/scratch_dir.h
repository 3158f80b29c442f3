// SPDX-License-Identifier: MIT
// ScratchDir: a gtest fixture that runs each test in a TempDir of its own,
// made the current directory (work files are named relative to it), and
// removed with its contents afterwards.

#ifndef COMMON_TESTING_SCRATCH_DIR_H_
#define COMMON_TESTING_SCRATCH_DIR_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"

namespace zim::test {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::make_unique<TempDir>();
    std::filesystem::current_path(dir_->path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    dir_.reset();
  }

  // The path of `name` inside the scratch directory.
  std::string path(std::string_view name) const { return dir_->file(name); }
  // The names in the scratch directory, sorted.
  std::vector<std::string> names() const { return dir_->list(); }

  static void writeBytes(const std::string& file, std::string_view bytes) {
    test::writeBytes(file, bytes);
  }
  static std::string readBytes(const std::string& file) {
    return test::readBytes(file);
  }

 private:
  std::filesystem::path previous_;
  std::unique_ptr<TempDir> dir_;
};

}  // namespace zim::test

#endif  // COMMON_TESTING_SCRATCH_DIR_H_
