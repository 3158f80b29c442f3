// SPDX-License-Identifier: MIT
// line_file_bench: the cost of reading and writing a configuration through
// LineFile, next to a plain copy of the same bytes with read and write.
//
//   line_file_bench [benchmark flags]   the micro benchmarks, over a
//                                       100 MB configuration made in a
//                                       temporary directory
//   line_file_bench copy IN OUT         one copy of IN to OUT through
//                                       LineFile (format t both ways), for
//                                       timing whole processes against cat
//
// A line must cost no system call and no work in proportion to the
// 2048-byte record area, so the copy should stay within twice the time of
// the plain copy.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "bench/config_lines.h"
#include "common/line_file.h"
#include "common/platform.h"
#include "common/run.h"
#include "common/testing/temp_dir.h"

namespace {

constexpr std::size_t kArea = 2048;
constexpr std::size_t kFileBytes = 100u << 20;

// Copies `in` to `out` through LineFile; the number of lines.
std::size_t copyThroughLineFile(const std::string& in,
                                const std::string& out) {
  zim::PosixPlatform platform;
  zim::Run run(platform, "ZIMREEXE");
  zim::LineFile input(run, zim::Binding::literal(in), kArea);
  zim::LineFile output(run, zim::Binding::literal(out), kArea);
  input.openFile(zim::OpenMode::kInput);
  output.openFile(zim::OpenMode::kOutput);
  std::size_t lines = 0;
  while (input.readNext() == zim::FileStatus::ok()) {
    output.writeRecord(input.record());
    ++lines;
  }
  input.closeFile();
  output.closeFile();
  return lines;
}

std::size_t readThroughLineFile(const std::string& in) {
  zim::PosixPlatform platform;
  zim::Run run(platform, "ZIMXREXE");
  zim::LineFile input(run, zim::Binding::literal(in), kArea);
  input.openFile(zim::OpenMode::kInput);
  std::size_t lines = 0;
  while (input.readNext() == zim::FileStatus::ok()) ++lines;
  input.closeFile();
  return lines;
}

// What cat does: read and write through one 128 KiB buffer.
void plainCopy(const std::string& in, const std::string& out) {
  int from = ::open(in.c_str(), O_RDONLY);
  int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  static char buffer[128 * 1024];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
      if (w <= 0) break;
      done += w;
    }
  }
  ::close(from);
  ::close(to);
}

// The configuration, made once for all benchmarks of a process.
class Files {
 public:
  Files() {
    dir_.write("IN.CFG", zim::bench::makeConfiguration(kFileBytes));
  }
  std::string in() const { return dir_.file("IN.CFG"); }
  std::string out() const { return dir_.file("OUT.CFG"); }
  std::int64_t size() const {
    return static_cast<std::int64_t>(std::filesystem::file_size(in()));
  }

 private:
  zim::test::TempDir dir_;
};

Files& files() {
  static Files instance;
  return instance;
}

void BM_LineFileCopy(benchmark::State& state) {
  Files& f = files();
  std::size_t lines = 0;
  for (auto _ : state) lines = copyThroughLineFile(f.in(), f.out());
  state.SetBytesProcessed(state.iterations() * f.size());
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LineFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LineFileRead(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(readThroughLineFile(f.in()));
  state.SetBytesProcessed(state.iterations() * f.size());
}
BENCHMARK(BM_LineFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) plainCopy(f.in(), f.out());
  state.SetBytesProcessed(state.iterations() * f.size());
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "copy") == 0) {
    std::printf("%zu lines\n", copyThroughLineFile(argv[2], argv[3]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
