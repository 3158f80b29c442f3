// SPDX-License-Identifier: MIT
// line_decoder_bench: the line decoder alone, on a configuration held in
// memory and handed over in spans of the line file's buffer size, so that
// a change in the reading rules' cost shows without a file or a system
// call around it; and its takes of lines that lie whole in memory, as the
// line file hands them over when it has found their ends itself. Next to
// it, what any decoder must at least do (find the line ends) and the
// digest that a twice-read input adds to each pass.
//
//   line_decoder_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/config_lines.h"
#include "common/byte_digest.h"
#include "common/line_decoder.h"

namespace {

constexpr std::size_t kArea = 2048;
constexpr std::size_t kSpan = 256 * 1024;

const std::string& configuration() {
  static const std::string bytes = zim::bench::makeConfiguration(32u << 20);
  return bytes;
}

// Every record of the configuration, as LineFile::readNext takes them.
std::size_t decodeAll(zim::LineDecoder& decoder, std::string_view bytes) {
  std::size_t records = 0;
  std::size_t at = 0;
  std::size_t spanEnd = 0;
  while (at < bytes.size() && bytes[at] != zim::LineDecoder::kCtrlZ) {
    decoder.startRecord();
    for (;;) {
      if (at == spanEnd) spanEnd = std::min(bytes.size(), at + kSpan);
      const zim::LineDecoder::Step step =
          decoder.take(bytes.substr(at, spanEnd - at));
      at += step.used;
      if (step.stop != zim::LineDecoder::Stop::kMore || at == bytes.size()) {
        break;
      }
    }
    benchmark::DoNotOptimize(decoder.finishRecord());
    ++records;
  }
  return records;
}

// The records of `bytes` made again and again by `decodeAll` (either way
// above or below), with TABs expanded (format "t") or kept (format "n").
using DecodeAll = std::size_t (*)(zim::LineDecoder&, std::string_view);
void measure(benchmark::State& state, bool expandTabs, std::string_view bytes,
             DecodeAll decodeAll) {
  std::string area(kArea, ' ');
  zim::LineDecoder decoder(area.data(), area.size());
  decoder.setRules(kArea, expandTabs);
  std::size_t records = 0;
  for (auto _ : state) records = decodeAll(decoder, bytes);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
  state.counters["records"] = static_cast<double>(records);
}

void decode(benchmark::State& state, bool expandTabs) {
  measure(state, expandTabs, configuration(), decodeAll);
}

void BM_DecodeFormatT(benchmark::State& state) { decode(state, true); }
BENCHMARK(BM_DecodeFormatT)->Unit(benchmark::kMillisecond);

void BM_DecodeFormatN(benchmark::State& state) { decode(state, false); }
BENCHMARK(BM_DecodeFormatN)->Unit(benchmark::kMillisecond);

// Every record of the configuration by the rules for a line that lies
// whole in memory, as LineFile::readNext takes a line with a control byte
// (a line without one it merely copies). `bytes` ends before the Ctrl-Z,
// and the bytes that the decoder may read past a line follow it.
std::size_t decodeWholeLines(zim::LineDecoder& decoder,
                             std::string_view bytes) {
  std::size_t records = 0;
  const char* p = bytes.data();
  const char* const e = p + bytes.size();
  while (p < e) {
    const char* cr = static_cast<const char*>(
        std::memchr(p, '\r', static_cast<std::size_t>(e - p)));
    if (cr == nullptr) cr = e;
    benchmark::DoNotOptimize(
        decoder.takeLine({p, static_cast<std::size_t>(cr - p)}));
    p = cr + 2;
    ++records;
  }
  return records;
}

void decodeLines(benchmark::State& state, bool expandTabs) {
  static const std::string bytes = configuration() + std::string(16, ' ');
  const std::string_view lines(bytes.data(),
                               configuration().find(zim::LineDecoder::kCtrlZ));
  measure(state, expandTabs, lines, decodeWholeLines);
}

void BM_WholeLinesFormatT(benchmark::State& state) {
  decodeLines(state, true);
}
BENCHMARK(BM_WholeLinesFormatT)->Unit(benchmark::kMillisecond);

void BM_WholeLinesFormatN(benchmark::State& state) {
  decodeLines(state, false);
}
BENCHMARK(BM_WholeLinesFormatN)->Unit(benchmark::kMillisecond);

// The floor: every CR found with memchr and each line copied once.
void BM_FindLineEndsAndCopy(benchmark::State& state) {
  const std::string& bytes = configuration();
  std::string area(kArea, ' ');
  for (auto _ : state) {
    const char* p = bytes.data();
    const char* const e = p + bytes.size();
    std::size_t records = 0;
    while (p < e) {
      const char* cr = static_cast<const char*>(
          std::memchr(p, '\r', static_cast<std::size_t>(e - p)));
      if (cr == nullptr) cr = e;
      std::size_t length = static_cast<std::size_t>(cr - p);
      std::memcpy(area.data(), p, length < kArea ? length : kArea);
      benchmark::DoNotOptimize(area.data());
      p = cr + 2;
      ++records;
    }
    benchmark::DoNotOptimize(records);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_FindLineEndsAndCopy)->Unit(benchmark::kMillisecond);

void BM_Digest(benchmark::State& state) {
  const std::string& bytes = configuration();
  for (auto _ : state) {
    zim::ByteDigest digest;
    for (std::size_t at = 0; at < bytes.size(); at += kSpan) {
      digest.add(bytes.data() + at, std::min(kSpan, bytes.size() - at));
    }
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Digest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
