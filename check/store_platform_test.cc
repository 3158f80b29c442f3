// SPDX-License-Identifier: MIT
// The reorganizer's PRO store on StorePlatform: it works like the file on
// disk, keeps its index over a close and a reopen, and never touches the
// current directory, not even a store file of another run there.

#include "check/store_platform.h"

#include <gtest/gtest.h>

#include <string>

#include "common/run.h"
#include "common/testing/scratch_dir.h"
#include "reorg/pro_store.h"

namespace zim::check {
namespace {

class StorePlatformTest : public test::ScratchDir {};

TEST_F(StorePlatformTest, TheStoreLivesInMemoryOnly) {
  // A store of a reorganizer running in the same directory.
  test::writeBytes("ZIMPREOR.$T1", "another run's store");
  PosixPlatform real;
  StorePlatform platform(real);
  zim::Run run(platform, "ZIMCHECK");
  reorg::ProStore store(run);
  store.create();
  reorg::ProEntry entry;
  for (const char* name : {"B", "A", "C"}) {
    entry.startNew(Name(name));
    EXPECT_TRUE(store.add(entry));
  }
  entry.startNew(Name("A"));
  EXPECT_FALSE(store.add(entry));  // a name stored already
  store.close();
  store.openForUpdate();

  reorg::ProEntry found;
  EXPECT_FALSE(store.findEntry(Name("D"), found));
  EXPECT_TRUE(store.findEntry(Name("C"), found));
  EXPECT_EQ(found.proName(), Name("C"));
  found.setSequenceNo(42);
  store.rewriteEntry(found);
  store.close();
  store.openForUpdate();
  ASSERT_TRUE(store.readNext(found));
  EXPECT_EQ(found.proName(), Name("A"));
  ASSERT_TRUE(store.findEntry(Name("C"), found));
  EXPECT_EQ(found.sequenceNo(), "00042");
  store.close();

  EXPECT_EQ(test::readBytes("ZIMPREOR.$T1"), "another run's store");
  EXPECT_EQ(names(), std::vector<std::string>{"ZIMPREOR.$T1"});
}

TEST_F(StorePlatformTest, MemoryFilesOpenLikeFiles) {
  PosixPlatform real;
  StorePlatform platform(real);
  EXPECT_EQ(platform.open("W", OpenIntent::kReadWrite), -ENOENT);
  const int fd = platform.open("W", OpenIntent::kReadWriteCreateExclusive);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform.open("W", OpenIntent::kReadWriteCreateExclusive), -EEXIST);
  EXPECT_EQ(platform.pwrite(fd, "abc", 3, 5), 3);
  char bytes[16] = {};
  EXPECT_EQ(platform.pread(fd, bytes, sizeof bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), std::string("\0abc", 4));
  FileInfo before, after;
  ASSERT_EQ(platform.fstat(fd, &before), 0);
  EXPECT_EQ(before.size, 8);
  EXPECT_EQ(platform.unlink("W"), -EBUSY);
  EXPECT_EQ(platform.close(fd), 0);
  // Reopened unchanged, it is the same file: same inode, size and times.
  const int again = platform.open("W", OpenIntent::kReadWrite);
  ASSERT_EQ(platform.fstat(again, &after), 0);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.modified, before.modified);
  EXPECT_EQ(platform.close(again), 0);
  EXPECT_EQ(platform.unlink("W"), 0);
  EXPECT_EQ(platform.unlink("W"), -ENOENT);
  // Console lines of the phases are dropped, whole.
  EXPECT_EQ(platform.write(kStdout, "line\r\n", 6), 6);
}

// A file of several megabytes, written in pieces that cross the places
// where the platform's own pieces meet, over a hole and over itself, reads
// back as a string written the same way does.
TEST_F(StorePlatformTest, LargeFilesReadBackAsWritten) {
  PosixPlatform real;
  StorePlatform platform(real);
  const int fd = platform.open("L", OpenIntent::kReadWriteCreateExclusive);
  ASSERT_GE(fd, 0);
  std::string expected;
  auto put = [&](std::size_t offset, std::size_t count, char fill) {
    const std::string bytes(count, fill);
    ASSERT_EQ(platform.pwrite(fd, bytes.data(), count,
                              static_cast<std::int64_t>(offset)),
              static_cast<long>(count));
    if (expected.size() < offset + count) expected.resize(offset + count, '\0');
    expected.replace(offset, count, bytes);
  };
  put(0, 1000, 'a');
  put((3u << 20) - 7, 20, 'b');  // after a hole of three pieces
  put(500, (2u << 20) + 11, 'c');  // over the hole, across two meetings
  put((3u << 20) + 40, 5, 'd');    // a hole within the last piece
  FileInfo info;
  ASSERT_EQ(platform.fstat(fd, &info), 0);
  EXPECT_EQ(info.size, static_cast<std::int64_t>(expected.size()));
  std::string read(expected.size() + 10, 'x');
  EXPECT_EQ(platform.pread(fd, read.data(), read.size(), 0),
            static_cast<long>(expected.size()));
  read.resize(expected.size());
  EXPECT_EQ(read, expected);
  EXPECT_EQ(platform.close(fd), 0);
}

// Below the bound a memory file keeps sizes and times but no bytes: a read
// there fails rather than give bytes that were never kept. The PRO store
// works the same on it, since its cache holds every entry it reads.
TEST_F(StorePlatformTest, BytesBelowTheBoundAreNotKept) {
  PosixPlatform real;
  StorePlatform platform(real);
  platform.dropBelow(1 << 20);
  const int fd = platform.open("D", OpenIntent::kReadWriteCreateExclusive);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform.pwrite(fd, "abc", 3, 10), 3);
  EXPECT_EQ(platform.pwrite(fd, "xyz", 3, (1 << 20) - 1), 3);
  FileInfo info;
  ASSERT_EQ(platform.fstat(fd, &info), 0);
  EXPECT_EQ(info.size, (1 << 20) + 2);
  EXPECT_EQ(info.modified, 2);
  char bytes[4] = {};
  EXPECT_EQ(platform.pread(fd, bytes, 3, 10), -EIO);
  EXPECT_EQ(platform.pread(fd, bytes, 4, 1 << 20), 2);
  EXPECT_EQ(std::string(bytes, 2), "yz");
  EXPECT_EQ(platform.close(fd), 0);

  zim::Run run(platform, "ZIMCHECK");
  reorg::ProStore store(run);
  store.create();
  reorg::ProEntry entry;
  for (const char* name : {"B", "A", "C"}) {
    entry.startNew(Name(name));
    entry.addDestination(Name("A"));
    ASSERT_TRUE(store.add(entry));
  }
  store.close();
  store.openForUpdate();
  reorg::ProEntry found;
  ASSERT_TRUE(store.findEntry(Name("C"), found));
  found.setSequenceNo(7);
  store.rewriteEntry(found);
  store.close();
  store.openForUpdate();
  ASSERT_TRUE(store.findEntry(Name("C"), found));
  EXPECT_EQ(found.sequenceNo(), "00007");
  EXPECT_EQ(found.destination(1), Name("A"));
  store.close();
}

}  // namespace
}  // namespace zim::check
