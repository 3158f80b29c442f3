// SPDX-License-Identifier: MIT
// The check of a file says the same, byte for byte, however the file is
// read: in one block or in many small ones, on worker threads or, where
// the platform gives none, on the reading thread alone.

#include "check/file_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "check/forwarding_platform.h"
#include "check/output.h"
#include "common/testing/temp_dir.h"

namespace zim::check {
namespace {

// The real platform, standard output kept in memory, threads given or
// refused.
class Captured : public ForwardingPlatform {
 public:
  Captured(Platform& next, bool threads)
      : ForwardingPlatform(next), threads_(threads) {}
  long write(int fd, const char* buffer, std::size_t count) override {
    if (fd != kStdout) return ForwardingPlatform::write(fd, buffer, count);
    out.append(buffer, count);
    return static_cast<long>(count);
  }
  bool startThread(std::thread* thread, ThreadWork work,
                   void* context) override {
    if (!threads_) return false;
    ++started;
    return ForwardingPlatform::startThread(thread, work, context);
  }

  std::string out;
  int started = 0;

 private:
  bool threads_;
};

// Records of every kind the checks look at, in random order: PRO groups
// and trailers, data items before and after the PRO part, unknown tags,
// long lines and TABs; once in a while a LF alone.
std::string mixed(std::mt19937& random) {
  static const std::vector<std::string> records = {
      "INIPRO: P1",   "ENTPRN: P1",        "ENTPRN: P2",
      "ENTPRN: P3",   "ENTPRN: P1",        "ENTDPR: P2",
      "ENTDPR: P3",   "ENTDPR: NONE",      "EPRINM: P1",
      "PRIPRO: P2",   "MORPRO? N",         "MORPRO? Y",
      "ENTDIN: D1",   "ENTDIN: D2",        "ENTODN: D1",
      "ENTXPR: =D1+D3", "DSPOUT: %D2 =D4", "LOPOUT: =D1",
      "ENTDBN: B1",   "ENTDBR: R1",        "SEEONE? =D2",
      "ENTDPN: P1",   "endrun: ",          "COMENT: \tx\ty",
      "ADDADI? yes",  ""};
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t pick = random() % (records.size() + 3);
    if (pick < records.size()) {
      bytes += records[pick];
    } else if (pick == records.size()) {
      bytes += "DSPOUT: " + std::string(1030 + random() % 40, 'W');
    } else if (pick == records.size() + 1) {
      bytes += "COMENT: " + std::string(2040 + random() % 300, 'V');
    } else {
      bytes += "ENTPRN: Q" + std::to_string(random() % 50);
    }
    bytes += i == 2500 ? "\n" : "\r\n";
  }
  return bytes;
}

// Many PRO groups: a chain from the initial PRO, orphans, and
// destinations that name orphans.
std::string manyPros() {
  std::string bytes = "INIPRO: P0\r\n";
  for (int i = 0; i < 5000; ++i) {
    const std::string pro = std::to_string(i);
    bytes += "ENTPRN: P" + pro + "\r\nENTDPR: P" + std::to_string(i + 1) +
             "\r\n";
    if (i % 35 == 0) bytes += "ENTDPR: O" + pro + "\r\n";
    if (i % 5 == 0) bytes += "ENTPRN: O" + pro + "\r\nENTDPR: P1\r\n";
  }
  return bytes + "ENTPRN: P5000\r\n";
}

TEST(CheckFile, SaysTheSameForEveryWayOfReading) {
  test::TempDir dir;
  std::mt19937 random(11);
  PosixPlatform posix;
  const std::vector<std::string> contents = {
      mixed(random), mixed(random) + "\x1A" + "ENTPRN: HIDDEN\r\n",
      std::string(300000, 'A') + "\nB\r\n", manyPros(), ""};
  struct Way {
    const char* what;
    bool graph;
    WriterOptions options;
  };
  WriterOptions json;
  json.format = Format::kJson;
  const std::vector<Way> ways = {
      {"text", false, {}}, {"json", false, json}, {"graph", true, {}}};
  for (std::size_t c = 0; c < contents.size(); ++c) {
    dir.write("app.cfg", contents[c]);
    for (const Way& way : ways) {
      SCOPED_TRACE(::testing::Message() << "file " << c << ", " << way.what);
      auto checked = [&](bool threads, const ReadShape& shape) {
        Captured platform(posix, threads);
        FileOutcome outcome;
        {
          Output output(platform, kStdout);
          outcome = checkFile(platform, output, "app.cfg", dir.file("app.cfg"),
                              way.options, way.graph, shape);
        }
        return platform.out + outcome.summary;
      };
      const std::string whole = checked(true, readShapeFor(posix));
      EXPECT_NE(whole, "");
      for (std::size_t blockBytes : {1000, 4096, 70000}) {
        SCOPED_TRACE(blockBytes);
        EXPECT_EQ(checked(true, {blockBytes, 3}), whole);
        EXPECT_EQ(checked(false, {blockBytes, 3}), whole);
      }
    }
  }
}

// The threads are had only for a file of more than one block: those that
// check the blocks, and one that adds the data-item usage up beside the
// PRO checks.
TEST(CheckFile, ThreadsOnlyForMoreThanABlock) {
  test::TempDir dir;
  PosixPlatform posix;
  std::string bytes;
  for (int i = 0; i < 200; ++i) bytes += "ENTPRN: P" + std::to_string(i) + "\r\n";
  dir.write("app.cfg", bytes);
  for (std::size_t blockBytes : {std::size_t{100}, bytes.size() + 1}) {
    Captured platform(posix, true);
    Output output(platform, kStdout);
    checkFile(platform, output, "app.cfg", dir.file("app.cfg"), {}, false,
              {blockBytes, 2});
    EXPECT_EQ(platform.started, blockBytes == 100 ? 3 : 0);
  }
}

}  // namespace
}  // namespace zim::check
