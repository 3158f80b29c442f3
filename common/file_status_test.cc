// SPDX-License-Identifier: MIT

#include "common/file_status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zim {
namespace {

// Checks the error table for line and keyed files and the class that a status's first character
// puts it in. Each row is mapped twice, and the two columns differ only for the errors that mean
// no room.
TEST(FileStatusTest, ErrorsMapToStatuses) {
  struct Case {
    int error;
    const char* line;
    const char* keyed;
  };
  // EIO, EISDIR and ELOOP have no case in statusForError, so their rows pin the default, "97".
  const Case cases[] = {
      {ENOSPC, "34", "24"}, {EDQUOT, "34", "24"}, {EFBIG, "34", "24"},
      {EACCES, "91", "91"}, {EPERM, "91", "91"},  {EMFILE, "91", "91"},
      {ENFILE, "91", "91"}, {ENOENT, "92", "92"}, {ENOTDIR, "92", "92"},
      {ENAMETOOLONG, "94", "94"}, {ENOMEM, "96", "96"},
      {EIO, "97", "97"},    {EISDIR, "97", "97"}, {ELOOP, "97", "97"},
  };
  for (const Case& c : cases) {
    // The streamed number tells which row failed.
    EXPECT_EQ(statusForError(c.error, FileKind::kLineFile).text(), c.line)
        << c.error;
    EXPECT_EQ(statusForError(c.error, FileKind::kKeyedFile).text(), c.keyed)
        << c.error;
  }
}

TEST(FileStatusTest, FirstCharacterDecides) {
  EXPECT_TRUE(FileStatus::ok().isOk());
  EXPECT_TRUE(FileStatus::endOfData().isEnd());
  EXPECT_TRUE(FileStatus::duplicateKey().isInvalidKey());
  EXPECT_TRUE(FileStatus::keyNotFound().isInvalidKey());
  EXPECT_EQ(FileStatus::keyNotFound().text(), "23");
  EXPECT_EQ(FileStatus::wrongMode().text(), "95");
}

}  // namespace
}  // namespace zim
