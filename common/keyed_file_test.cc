// SPDX-License-Identifier: MIT

#include "common/keyed_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/testing/expect_fatal.h"
#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"

namespace zim {
namespace {

constexpr char kProgram[] = "ZIMPREOR";
constexpr std::size_t kLength = 829;  // the PRO store: key at 0, 8 bytes
const char kStore[] = "ZIMPREOR.$T1[X]";

class KeyedFileTest : public test::ScratchDir {
 protected:
  // A PRO store record: the key, then `body`, padded to 829 bytes.
  static std::string record(std::string_view key, std::string_view body) {
    std::string r(key);
    r.resize(8, ' ');
    r += body;
    r.resize(kLength, '.');
    return r;
  }
  // The record area of `file` after a read.
  std::string area() const { return std::string(area_, kLength); }
  void setKey(std::string_view key) {
    std::string r = record(key, "");
    std::copy(r.begin(), r.begin() + 8, area_);
  }
  // Every key from the position on, by readNext.
  std::vector<std::string> keysFromPosition(KeyedFile& file) {
    std::vector<std::string> keys;
    while (file.readNext(area_) == FileStatus::ok()) {
      keys.emplace_back(area_, 8);
    }
    EXPECT_EQ(file.status(), FileStatus::endOfData());
    return keys;
  }
  // A new store holding a record for each key, closed.
  void createStore(KeyedFile& file, const std::vector<std::string>& keys) {
    EXPECT_EQ(file.openFile(OpenMode::kOutput), FileStatus::ok());
    for (const std::string& key : keys) {
      EXPECT_EQ(file.writeRecord(record(key, "first " + key).data()),
                FileStatus::ok());
    }
    EXPECT_EQ(file.closeFile(), FileStatus::ok());
  }

  FaultPlatform platform_;
  zim::Run run_{platform_, kProgram};
  char area_[kLength] = {};
};

using KeyedFileDeathTest = KeyedFileTest;

TEST_F(KeyedFileTest, ReadsInUnsignedKeyOrder) {
  KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8);
  createStore(store, {"MAIN", "B", "\x80HIGH", "A", "MAIN2", "Z", ""});
  EXPECT_EQ(readBytes("ZIMPREOR.$T1").size(), 7 * kLength);
  EXPECT_EQ(store.boundName(), "ZIMPREOR.$T1");
  store.openFile(OpenMode::kUpdate);
  const std::vector<std::string> all = {"        ", "A       ", "B       ",
                                        "MAIN    ", "MAIN2   ", "Z       ",
                                        "\x80HIGH   "};
  EXPECT_EQ(keysFromPosition(store), all);
  EXPECT_EQ(store.readNext(area_), FileStatus::endOfData());
  // Reopening restarts the scan from the lowest key.
  store.closeFile();
  store.openFile(OpenMode::kUpdate);
  EXPECT_EQ(store.readNext(area_), FileStatus::ok());
  EXPECT_EQ(area(), record("", "first "));
  EXPECT_EQ(store.lastLength(), kLength);
}

TEST_F(KeyedFileTest, DuplicateKeyKeepsTheFirstRecord) {
  KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8);
  store.openFile(OpenMode::kOutput);
  EXPECT_EQ(store.writeRecord(record("MAIN", "first").data()),
            FileStatus::ok());
  EXPECT_EQ(store.writeRecord(record("MAIN", "second").data()),
            FileStatus::duplicateKey());
  store.closeFile();
  EXPECT_EQ(readBytes("ZIMPREOR.$T1"), record("MAIN", "first"));
  store.openFile(OpenMode::kUpdate);
  EXPECT_EQ(store.writeRecord(record("MAIN", "third").data()),
            FileStatus::duplicateKey());
  setKey("MAIN");
  EXPECT_EQ(store.readByKey(area_), FileStatus::ok());
  EXPECT_EQ(area(), record("MAIN", "first"));
}

TEST_F(KeyedFileTest, PositionRules) {
  KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8);
  createStore(store, {"A", "B", "C", "D", "E"});
  store.openFile(OpenMode::kUpdate);
  EXPECT_EQ(store.readNext(area_), FileStatus::ok());  // A
  EXPECT_EQ(store.readNext(area_), FileStatus::ok());  // B
  // After readByKey of D the next record is E, whatever came before.
  setKey("D");
  EXPECT_EQ(store.readByKey(area_), FileStatus::ok());
  EXPECT_EQ(area(), record("D", "first D"));
  EXPECT_EQ(keysFromPosition(store), std::vector<std::string>{"E       "});
  // Back to B: C, D and E follow.
  setKey("B");
  store.readByKey(area_);
  // A rewrite or a write does not move the position.
  std::string changed = record("A", "changed");
  EXPECT_EQ(store.rewriteRecord(changed.data()), FileStatus::ok());
  EXPECT_EQ(store.writeRecord(record("BB", "new").data()), FileStatus::ok());
  EXPECT_EQ(keysFromPosition(store),
            (std::vector<std::string>{"BB      ", "C       ", "D       ",
                                      "E       "}));
  // Unknown keys.
  setKey("NONE");
  EXPECT_EQ(store.readByKey(area_), FileStatus::keyNotFound());
  EXPECT_EQ(store.rewriteRecord(record("NONE", "x").data()),
            FileStatus::keyNotFound());
  setKey("A");
  EXPECT_EQ(store.readByKey(area_), FileStatus::ok());
  EXPECT_EQ(area(), changed);
  store.closeFile();
}

// The file on disk alone tells the records to another KeyedFile object,
// which holds the file from its open on; what it adds reaches the file at
// the close.
TEST_F(KeyedFileTest, ReadsAStoreItDidNotWrite) {
  {
    KeyedFile writer(run_, Binding::literal(kStore), kLength, 0, 8);
    createStore(writer, {"Q", "P"});
  }
  KeyedFile reader(run_, Binding::literal(kStore), kLength, 0, 8);
  reader.openFile(OpenMode::kUpdate);
  EXPECT_EQ(keysFromPosition(reader),
            (std::vector<std::string>{"P       ", "Q       "}));
  EXPECT_EQ(reader.writeRecord(record("R", "").data()), FileStatus::ok());
  reader.closeFile();
  EXPECT_EQ(readBytes("ZIMPREOR.$T1"),
            record("Q", "first Q") + record("P", "first P") + record("R", ""));
}

// Property: whatever part of the store the cache holds (none, a few
// records, all), every operation (findByKey too) gives what a sorted map
// of the records gives, and the file on disk holds every record written, in the order
// they were added: after every close, and at every moment for the records
// that the cache does not hold.
TEST_F(KeyedFileTest, CacheOfAnySizeMatchesAModel) {
  for (std::size_t cacheRecords : {0, 3, 1000}) {
    SCOPED_TRACE(cacheRecords);
    std::mt19937 random(static_cast<unsigned>(cacheRecords) + 5);
    KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8,
                    cacheRecords * kLength);
    std::map<std::string, std::string> model;  // key to record
    std::string disk;                          // the expected file
    auto key = [&] { return std::string(1, char('A' + random() % 12)) + "       "; };
    auto write = [&](const std::string& r) {
      auto [it, added] = model.emplace(r.substr(0, 8), r);
      EXPECT_EQ(store.writeRecord(r.data()),
                added ? FileStatus::ok() : FileStatus::duplicateKey());
      if (added) disk += r;
    };
    store.openFile(OpenMode::kOutput);
    for (int i = 0; i < 6; ++i) write(record(key(), "out " + std::to_string(i)));
    store.closeFile();
    store.openFile(OpenMode::kUpdate);
    std::string position;  // empty: before the lowest key
    for (int step = 0; step < 400; ++step) {
      SCOPED_TRACE(step);
      std::string k = key();
      switch (random() % 6) {
        case 0:
          write(record(k, "add " + std::to_string(step)));
          break;
        case 1: {
          std::string r = record(k, "new " + std::to_string(step));
          auto it = model.find(k);
          EXPECT_EQ(store.rewriteRecord(r.data()),
                    it == model.end() ? FileStatus::keyNotFound()
                                      : FileStatus::ok());
          if (it != model.end()) {
            disk.replace(disk.find(it->second), kLength, r);
            it->second = r;
          }
          break;
        }
        case 2: {
          // Every other step asks only whether the key is present, which
          // moves the position as a read does.
          const bool onlyFind = step % 2 == 1;
          setKey(k);
          auto it = model.find(k);
          if (it == model.end()) {
            EXPECT_EQ(onlyFind ? store.findByKey(area_) : store.readByKey(area_),
                      FileStatus::keyNotFound());
          } else if (onlyFind) {
            EXPECT_EQ(store.findByKey(area_), FileStatus::ok());
            position = k;
          } else {
            EXPECT_EQ(store.readByKey(area_), FileStatus::ok());
            EXPECT_EQ(area(), it->second);
            position = k;
          }
          break;
        }
        case 3:
        case 4: {
          auto it = position.empty() ? model.begin() : model.upper_bound(position);
          if (it == model.end()) {
            EXPECT_EQ(store.readNext(area_), FileStatus::endOfData());
          } else {
            EXPECT_EQ(store.readNext(area_), FileStatus::ok());
            EXPECT_EQ(area(), it->second);
            position = it->first;
          }
          break;
        }
        case 5:
          store.closeFile();
          // Every record written is in the file.
          ASSERT_TRUE(readBytes("ZIMPREOR.$T1") == disk);
          store.openFile(OpenMode::kUpdate);
          position.clear();
          break;
      }
      if (cacheRecords == 0) {
        ASSERT_TRUE(readBytes("ZIMPREOR.$T1") == disk);
      }
    }
    store.closeFile();
    ASSERT_TRUE(readBytes("ZIMPREOR.$T1") == disk);
  }
}

// The store is this run's alone: a file changed under it, whether it is
// longer, shorter, rewritten in place at the same size or put out of its
// name by another file, ends the run as a damaged file, at the open or the
// close that finds it, or at the read of a record that does not read back
// as it was written. The store never reads another file under its name.
TEST_F(KeyedFileDeathTest, AStoreChangedUnderTheRunIsDamaged) {
  const std::string damaged = "BQ: File status 97 on ZIMPREOR.$T1";
  struct Case {
    const char* what;
    std::size_t cacheBytes;
    bool closeFirst;  // changed while closed, found at the reopen
  };
  const Case cases[] = {
      {"longer", RecordCache::kLimitBytes, true},
      {"shorter", RecordCache::kLimitBytes, true},
      {"in place", RecordCache::kLimitBytes, true},
      {"longer, while open", RecordCache::kLimitBytes, false},
      {"in place, a record in the file only", 0, false},
      {"replaced", RecordCache::kLimitBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8,
                    c.cacheBytes);
    createStore(store, {"A", "B"});
    store.openFile(OpenMode::kUpdate);
    if (c.closeFirst) store.closeFile();
    std::string bytes = readBytes("ZIMPREOR.$T1");
    const std::string what = c.what;
    if (what.starts_with("longer")) {
      bytes += record("C", "outside");
    } else if (what == "shorter") {
      bytes.resize(kLength);
    } else {
      bytes.replace(0, kLength, record("A", "changed outside"));
    }
    if (what == "replaced") {
      writeBytes("OTHER", bytes);
      ASSERT_EQ(::rename("OTHER", "ZIMPREOR.$T1"), 0);
    } else {
      writeBytes("ZIMPREOR.$T1", bytes);
    }
    // The change may fall in the same clock tick as the store's last
    // write: its times are moved away from it, as any later change would
    // move them.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "ZIMPREOR.$T1", past, 0), 0);
    if (c.closeFirst) {
      EXPECT_FATAL(store.openFile(OpenMode::kUpdate), kProgram, damaged);
    } else if (c.cacheBytes == 0) {
      setKey("A");
      EXPECT_FATAL(store.readByKey(area_), kProgram, damaged);
    } else {
      setKey("B");
      store.rewriteRecord(record("B", "changed").data());
      EXPECT_FATAL(store.closeFile(), kProgram, damaged);
    }
  }
}

// A file made longer within the clock tick of the store's own last write
// keeps the times the store left, and is damaged all the same.
TEST_F(KeyedFileDeathTest, AStoreLongerWithinOneClockTickIsDamaged) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8);
    createStore(store, {"A"});
    struct stat before {}, after {};
    ASSERT_EQ(::stat("ZIMPREOR.$T1", &before), 0);
    int fd = ::open("ZIMPREOR.$T1", O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string extra = record("B", "outside");
    ASSERT_EQ(::write(fd, extra.data(), extra.size()),
              static_cast<ssize_t>(extra.size()));
    ::close(fd);
    ASSERT_EQ(::stat("ZIMPREOR.$T1", &after), 0);
    if (after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
        after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_ctim.tv_nsec != before.st_ctim.tv_nsec ||
        after.st_ctim.tv_sec != before.st_ctim.tv_sec) {
      continue;  // the tick has passed: try again
    }
    EXPECT_FATAL(store.openFile(OpenMode::kUpdate), kProgram, "BQ: File status 97 on ZIMPREOR.$T1");
    return;
  }
  GTEST_SKIP() << "no change fell within the clock tick of the last write";
}

// A store that another run holds is never replaced nor opened: the run
// that meets it is refused.
TEST_F(KeyedFileDeathTest, AStoreThatAnotherRunHoldsIsRefused) {
  KeyedFile first(run_, Binding::literal(kStore), kLength, 0, 8);
  createStore(first, {"A"});
  const std::string before = readBytes("ZIMPREOR.$T1");
  KeyedFile second(run_, Binding::literal(kStore), kLength, 0, 8);
  EXPECT_FATAL(second.openFile(OpenMode::kOutput), kProgram, "BQ: File status 91 on ZIMPREOR.$T1");
  EXPECT_FATAL(second.openFile(OpenMode::kUpdate), kProgram, "BQ: File status 91 on ZIMPREOR.$T1");
  EXPECT_EQ(readBytes("ZIMPREOR.$T1"), before);
  // Once the first lets it go, the file is a stale one, replaced.
  first.release();
  EXPECT_EQ(second.openFile(OpenMode::kOutput), FileStatus::ok());
  second.closeFile();
  EXPECT_EQ(readBytes("ZIMPREOR.$T1"), "");
}

// Output replaces whatever has the work file's name, and never writes
// through a symbolic link planted there.
TEST_F(KeyedFileTest, OutputReplacesTheNameWithoutFollowingALink) {
  writeBytes("victim", "precious");
  ASSERT_EQ(::symlink("victim", "ZIMPREOR.$T1"), 0);
  KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8);
  createStore(store, {"A"});
  EXPECT_EQ(readBytes("victim"), "precious");
  struct stat st {};
  ASSERT_EQ(::lstat("ZIMPREOR.$T1", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // A second Output starts empty.
  store.openFile(OpenMode::kOutput);
  store.closeFile();
  EXPECT_EQ(readBytes("ZIMPREOR.$T1"), "");
  store.openFile(OpenMode::kUpdate);
  EXPECT_EQ(store.readNext(area_), FileStatus::endOfData());
}

TEST_F(KeyedFileTest, KeyAtAnOffset) {
  KeyedFile file(run_, Binding::literal("WORK.DAT"), 6, 2, 3);
  file.openFile(OpenMode::kOutput);
  EXPECT_EQ(file.writeRecord("aaZZZ1"), FileStatus::ok());
  EXPECT_EQ(file.writeRecord("bbAAA2"), FileStatus::ok());
  EXPECT_EQ(file.writeRecord("ccZZZ3"), FileStatus::duplicateKey());
  file.closeFile();
  file.openFile(OpenMode::kUpdate);
  char r[6];
  EXPECT_EQ(file.readNext(r), FileStatus::ok());
  EXPECT_EQ(std::string(r, 6), "bbAAA2");
  std::copy_n("..ZZZ.", 6, r);
  EXPECT_EQ(file.readByKey(r), FileStatus::ok());
  EXPECT_EQ(std::string(r, 6), "aaZZZ1");
}

TEST_F(KeyedFileDeathTest, FatalStatuses) {
  KeyedFile store(run_, Binding::literal(kStore), kLength, 0, 8);
  EXPECT_FATAL(store.openFile(OpenMode::kUpdate), kProgram, "BQ: File status 92 on ZIMPREOR.$T1");
  EXPECT_FATAL(store.openFile(OpenMode::kInput), kProgram, "BQ: File status 95 on <UNOPENED-FILE>");
  KeyedFile badName(run_, Binding::literal("ZIMPREOR.$T1[Q1]"), kLength, 0, 8);
  EXPECT_FATAL(badName.openFile(OpenMode::kOutput), kProgram, "BQ: File status 94 on <UNOPENED-FILE>");

  store.openFile(OpenMode::kOutput);
  EXPECT_FATAL(store.readNext(area_), kProgram, "BQ: File status 95 on ZIMPREOR.$T1");
  EXPECT_FATAL(store.readByKey(area_), kProgram, "BQ: File status 95 on ZIMPREOR.$T1");
  EXPECT_FATAL(store.rewriteRecord(area_), kProgram, "BQ: File status 95 on ZIMPREOR.$T1");
  EXPECT_FATAL(store.openFile(OpenMode::kUpdate), kProgram, "BQ: File status 95 on ZIMPREOR.$T1");
  // A full disk shows at the close, which writes the records back, or at
  // the write itself of a record that no cache holds.
  const std::string r = record("A", "");
  store.writeRecord(r.data());
  KeyedFile direct(run_, Binding::literal("DIRECT"), kLength, 0, 8, 0);
  direct.openFile(OpenMode::kOutput);
  for (int error : {ENOSPC, EDQUOT, EFBIG}) {
    platform_.failCall(Call::kPwrite, error);
    EXPECT_FATAL(store.closeFile(), kProgram, "BQ: File status 24 on ZIMPREOR.$T1");
    EXPECT_FATAL(direct.writeRecord(r.data()), kProgram, "BQ: File status 24 on DIRECT");
  }
  platform_.failCall(Call::kPwrite, EIO);
  EXPECT_FATAL(store.closeFile(), kProgram, "BQ: File status 97 on ZIMPREOR.$T1");
  EXPECT_FATAL(direct.writeRecord(r.data()), kProgram, "BQ: File status 97 on DIRECT");
  platform_.clearFaults();
  direct.closeFile();
  store.closeFile();
  EXPECT_EQ(readBytes("ZIMPREOR.$T1"), r);
  EXPECT_FATAL(store.closeFile(), kProgram, "BQ: File status 95 on ZIMPREOR.$T1");
  EXPECT_FATAL(store.writeRecord(r.data()), kProgram, "BQ: File status 95 on ZIMPREOR.$T1");

  platform_.failCall(Call::kPread, EIO);
  store.openFile(OpenMode::kUpdate);  // the index is kept: no read yet
  // The record comes from the cache, not the file.
  EXPECT_EQ(store.readNext(area_), FileStatus::ok());
  platform_.clearFaults();
  store.closeFile();
  store.release();
  // Reading a file the store does not know, and reading a record that no
  // cache holds, fail with 97.
  KeyedFile uncached(run_, Binding::literal(kStore), kLength, 0, 8, 0);
  platform_.failCall(Call::kPread, EIO);
  EXPECT_FATAL(uncached.openFile(OpenMode::kUpdate), kProgram, "BQ: File status 97 on ZIMPREOR.$T1");
  platform_.clearFaults();
  uncached.openFile(OpenMode::kUpdate);
  platform_.failCall(Call::kPread, EIO);
  EXPECT_FATAL(uncached.readNext(area_), kProgram, "BQ: File status 97 on ZIMPREOR.$T1");
  platform_.clearFaults();
  uncached.closeFile();
  uncached.release();

  // A torn file, whose size is no multiple of the record length: damaged.
  writeBytes("ZIMPREOR.$T1", std::string(kLength + 1, 'x'));
  EXPECT_FATAL(store.openFile(OpenMode::kUpdate), kProgram, "BQ: File status 97 on ZIMPREOR.$T1");
  for (int error : {EACCES, EMFILE}) {
    platform_.failCall(Call::kOpen, error);
    EXPECT_FATAL(store.openFile(OpenMode::kOutput), kProgram, "BQ: File status 91 on ZIMPREOR.$T1");
  }
  platform_.failCall(Call::kUnlink, EACCES);
  EXPECT_FATAL(store.openFile(OpenMode::kOutput), kProgram, "BQ: File status 91 on ZIMPREOR.$T1");
}

class DeleteFileTest : public test::ScratchDir {
 protected:
  FaultPlatform platform_;
  zim::Run run_{platform_, kProgram};
};

TEST_F(DeleteFileTest, ReturnCodes) {
  writeBytes("ZIMPREOR.$T1", "x");
  writeBytes("plain", "x");
  run_.setReturnCode(7);
  deleteFile(run_, std::string_view("ZIMPREOR.$T1 rest", 17));
  EXPECT_EQ(run_.returnCode(), 0);
  EXPECT_FALSE(std::filesystem::exists("ZIMPREOR.$T1"));
  deleteFile(run_, std::string_view("ZIMPREOR.$T1", 12));
  EXPECT_EQ(run_.returnCode(), 2);
  deleteFile(run_, std::string_view("nodir/file\0junk", 15));
  EXPECT_EQ(run_.returnCode(), 3);
  deleteFile(run_, "plain/file");
  EXPECT_EQ(run_.returnCode(), 3);
  deleteFile(run_, std::string_view("plain\0", 6));
  EXPECT_EQ(run_.returnCode(), 0);
  ::mkdir("adir", 0777);
  deleteFile(run_, "adir");
  EXPECT_EQ(run_.returnCode(), 5);
  writeBytes("kept", "x");
  for (int error : {EACCES, EPERM, EBUSY}) {
    platform_.failCall(Call::kUnlink, error);
    deleteFile(run_, "kept");
    EXPECT_EQ(run_.returnCode(), 5) << error;
  }
  platform_.failCall(Call::kUnlink, ENOTDIR);
  deleteFile(run_, "kept");
  EXPECT_EQ(run_.returnCode(), 3);
  EXPECT_TRUE(std::filesystem::exists("kept"));
}

}  // namespace
}  // namespace zim
