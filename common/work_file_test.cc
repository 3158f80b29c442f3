// SPDX-License-Identifier: MIT

#include "common/work_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "common/testing/fault_platform.h"
#include "common/testing/scratch_dir.h"

namespace zim {
namespace {

const std::string kName = "ZIMREORG.TMP";
const std::string kLeftBehind = "left by an earlier run";

// The real platform, with another run's whole creation of the work file
// slipped in right after the `at`-th call (none when `at` is 0).
class Interleaving : public PosixPlatform {
 public:
  Interleaving(int at, std::function<void()> other)
      : at_(at), other_(std::move(other)) {}
  bool otherRan() const { return ran_; }

  int open(const std::string& path, OpenIntent intent) override {
    return after(PosixPlatform::open(path, intent));
  }
  int lockExclusive(int fd) override {
    return after(PosixPlatform::lockExclusive(fd));
  }
  int unlink(const std::string& path) override {
    return after(PosixPlatform::unlink(path));
  }
  int stat(const std::string& path, FileInfo* info) override {
    return after(PosixPlatform::stat(path, info));
  }
  int fstat(int fd, FileInfo* info) override {
    return after(PosixPlatform::fstat(fd, info));
  }
  int close(int fd) override { return after(PosixPlatform::close(fd)); }

 private:
  int after(int result) {
    if (++calls_ == at_) {
      ran_ = true;
      other_();
    }
    return result;
  }
  int at_;
  int calls_ = 0;
  bool ran_ = false;
  std::function<void()> other_;
};

class WorkFileTest : public test::ScratchDir {
 protected:
  // `fd` is the file under the name, and it is held: another open file
  // cannot take its lock.
  static void expectHeldUnderName(int fd) {
    struct stat opened {}, named {};
    ASSERT_EQ(::fstat(fd, &opened), 0);
    ASSERT_EQ(::stat(kName.c_str(), &named), 0);
    EXPECT_EQ(opened.st_ino, named.st_ino);
    EXPECT_EQ(opened.st_nlink, 1u);
    int probe = ::open(kName.c_str(), O_RDONLY);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
  }
};

// Two runs make the work file at once, the other run's steps falling
// between any two of this run's, with no file under the name or one left
// by an earlier run: exactly one of them holds a new, empty file under the
// name, and the other is refused, leaving it as it is.
TEST_F(WorkFileTest, TwoRunsMakingTheFileAtOnce) {
  for (bool leftBehind : {false, true}) {
    for (int at = 0;; ++at) {
      SCOPED_TRACE(std::string(leftBehind ? "a file left behind, " : "") +
                   "the other run after call " + std::to_string(at));
      if (leftBehind) writeBytes(kName, kLeftBehind);
      PosixPlatform otherPlatform;
      int other = -1;
      auto otherRun = [&] { other = createWorkFile(otherPlatform, kName); };
      if (at == 0) otherRun();
      Interleaving platform(at, otherRun);
      int mine = createWorkFile(platform, kName);
      const bool inside = at == 0 || platform.otherRan();
      if (!inside) otherRun();

      EXPECT_NE(mine >= 0, other >= 0) << mine << " " << other;
      const int winner = mine >= 0 ? mine : other;
      EXPECT_EQ(mine >= 0 ? other : mine, -EACCES);
      if (winner >= 0) {
        expectHeldUnderName(winner);
        EXPECT_EQ(readBytes(kName), "");
        ::close(winner);
      }
      ::unlink(kName.c_str());
      // Past the last call of this run's creation: every step has had the
      // other run after it.
      if (!inside) break;
    }
  }
}

// A file under the name that this user may not write (a file of another
// user's run) is locked through a reading descriptor: replaced when no run
// holds it, left as it is when one does. One that cannot be opened at all
// cannot be locked, and is left as it is.
TEST_F(WorkFileTest, FileThatThisUserMayNotWrite) {
  struct Case {
    const char* what;
    bool held;
    bool readable;
    int result;  // 0: a new file
  };
  const Case cases[] = {
      {"no run holds it", false, true, 0},
      {"another run holds it", true, true, -EACCES},
      {"it cannot be read either", false, false, -EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(kName, kLeftBehind);
    int holder = ::open(kName.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    if (c.held) {
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    FaultPlatform platform;
    // The open for writing is denied, and with it, for an unreadable
    // file, the open for reading.
    platform.failCall(Call::kOpen, EACCES, 0, /*sticky=*/!c.readable);
    int fd = createWorkFile(platform, kName);
    platform.clearFaults();
    ::close(holder);
    if (c.result == 0) {
      ASSERT_GE(fd, 0);
      expectHeldUnderName(fd);
      EXPECT_EQ(readBytes(kName), "");
      ::close(fd);
    } else {
      EXPECT_EQ(fd, c.result);
      EXPECT_EQ(readBytes(kName), kLeftBehind);
    }
    ::unlink(kName.c_str());
  }
}

// A file left behind by an earlier run is let go before the new one is
// made: on a disk that holds no more files, its inode is the one the new
// file takes.
TEST_F(WorkFileTest, AFileLeftBehindIsLetGoBeforeTheNewOneIsMade) {
  writeBytes(kName, kLeftBehind);
  struct stat left {};
  ASSERT_EQ(::stat(kName.c_str(), &left), 0);
  class Watching : public PosixPlatform {
   public:
    explicit Watching(const struct stat& left) : left_(left) {}
    bool heldAtTheCreate = false;
    int open(const std::string& path, OpenIntent intent) override {
      if (intent == OpenIntent::kReadWriteCreateExclusive) {
        for (int fd = 0; fd < 1024; ++fd) {
          struct stat st {};
          if (::fstat(fd, &st) == 0 && st.st_dev == left_.st_dev &&
              st.st_ino == left_.st_ino) {
            heldAtTheCreate = true;
          }
        }
      }
      return PosixPlatform::open(path, intent);
    }

   private:
    struct stat left_;
  };
  Watching platform(left);
  int fd = createWorkFile(platform, kName);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(platform.heldAtTheCreate);
  expectHeldUnderName(fd);
  EXPECT_EQ(readBytes(kName), "");
  ::close(fd);
  ::unlink(kName.c_str());
}

}  // namespace
}  // namespace zim
