// SPDX-License-Identifier: MIT
#include "check/file_check.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "check/block_check.h"
#include "common/block_reader.h"
#include "check/block_workers.h"
#include "check/finding_list.h"
#include "check/input_watch.h"
#include "check/part_items.h"
#include "check/pro_checks.h"
#include "check/pro_graph.h"
#include "check/pro_part.h"
#include "common/binding.h"
#include "common/config_record.h"
#include "common/line_file.h"
#include "common/run.h"

namespace zim::check {

namespace {

// The checker reads lines whole up to this many characters, so that it can
// tell how long a line is that the programs cut.
constexpr std::size_t kArea = 65535;

// The bytes of a block's worth of lines.
constexpr std::size_t kBlockBytes = 256 * 1024;

// The most threads that check the blocks while the file is read: each
// holds a data-item table of its own.
constexpr unsigned kMostThreads = 7;

// The reads of what follows an early Ctrl-Z, which is only counted.
constexpr std::size_t kRestBytes = 64 * 1024;

// The bytes of the configuration as they stand, through its line file.
class LineFileBytes : public ByteSource {
 public:
  explicit LineFileBytes(LineFile& file) : file_(file) {}
  std::size_t read(char* buffer, std::size_t count) override {
    return file_.readBytes(buffer, count);
  }

 private:
  LineFile& file_;
};

// What must be made of the blocks in file order: the findings, the PRO
// part, and the data-item usage of their first records.
class InOrder : public BlockSink {
 public:
  InOrder(FindingList& findings, ProPart& proPart, PartsInOrder& items)
      : findings_(findings), proPart_(proPart), items_(items) {}

  void take(const BlockResult& result) override {
    findings_.takeFrom(result.findings, proPartBegun_);
    if (result.proPartBegins) proPartBegun_ = true;
    for (const ProRecord& pro : result.pros) {
      proPart_.take(ConfigRecord({pro.head, sizeof pro.head}), pro.line);
    }
    items_.add(result.items);
  }

 private:
  FindingList& findings_;
  ProPart& proPart_;
  PartsInOrder& items_;
  // The data-item reorganizer has seen the PRO part begin.
  bool proPartBegun_ = false;
};

// Diagnostics kept until the end of the file, then ordered by line and
// written after the findings of the reading pass of the same line.
class Collected : public DiagnosticSink {
 public:
  void report(Diagnostic diagnostic) override {
    diagnostics_.push_back(std::move(diagnostic));
  }
  // The diagnostics of `other` after those held.
  void take(Collected& other) {
    std::move(other.diagnostics_.begin(), other.diagnostics_.end(),
              std::back_inserter(diagnostics_));
    other.diagnostics_.clear();
  }
  void passTo(FindingList& findings, DiagnosticSink& sink) {
    std::stable_sort(diagnostics_.begin(), diagnostics_.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                       return a.line < b.line;
                     });
    std::size_t f = 0;
    for (Diagnostic& d : diagnostics_) {
      for (; f < findings.size() && findings.lineOf(f) <= d.line; ++f) {
        sink.report(findings.describe(f));
      }
      sink.report(std::move(d));
    }
    for (; f < findings.size(); ++f) sink.report(findings.describe(f));
    diagnostics_.clear();
    findings.clear();
  }

 private:
  std::vector<Diagnostic> diagnostics_;
};

// The data-item usage added up from the blocks' and reported.
struct UsageReport {
  BlockWorkers& workers;
  PartsInOrder& items;
  Collected diagnostics;

  static void run(void* context) {
    UsageReport& report = *static_cast<UsageReport*>(context);
    report.workers.addUsageTo(report.items.usage());
    report.items.usage().report(report.diagnostics);
  }
};

}  // namespace

ReadShape readShapeFor(Platform& platform) {
  const unsigned processors = std::max(platform.processors(), 1u);
  return {kBlockBytes, std::min(processors - 1, kMostThreads)};
}

FileOutcome checkFile(Platform& platform, Output& output,
                      std::string_view display, std::string_view bindingValue,
                      const WriterOptions& options, bool graph,
                      const ReadShape& shape) {
  WriterOptions writerOptions = options;
  writerOptions.silent = graph;
  DiagnosticWriter writer(output, display, writerOptions);
  Collected collected;

  InputWatch watch(platform);
  Run run(watch, "ZIMCHECK");
  const std::string value(bindingValue);
  LineFile input(run, Binding::literal(value), kArea);
  watch.watchNextInput();
  input.openFile(OpenMode::kInput);
  // The rules the line file reads by, for the blocks that are read apart
  // from it: the longest record, and whether TABs are expanded, so that a
  // block gives the records that the line file itself would.
  const std::size_t maxLength = input.maxLength();
  const bool expandTabs = input.expandsTabs();

  FindingList findings(kArea);
  ProPart proPart;
  PartsInOrder items;
  InOrder inOrder(findings, proPart, items);
  LineFileBytes bytes(input);
  BlockReader reader(bytes, shape.blockBytes, kArea);
  BlockWorkers workers(platform, shape.threads, kArea, maxLength, expandTabs);
  workers.run(reader, inOrder);
  const std::uint32_t line = reader.lines();
  if (watch.sawEndMark()) {
    // The rest of the file, read on to its end through the watch, which
    // counts what the mark hides; the same stream, so that a pipe or a
    // fifo is read once too.
    std::unique_ptr<char[]> rest(new char[kRestBytes]);
    while (input.readBytes(rest.get(), kRestBytes) > 0) {
    }
  }
  input.closeFile();
  proPart.end(line);

  if (watch.sawEndMark()) {
    const std::int64_t hiddenBytes = watch.hiddenBytes();
    const std::int64_t hiddenLines = watch.hiddenLines();
    if (hiddenBytes > 0) {
      const std::uint32_t at = watch.endMarkStartsLine() ? line + 1 : line;
      collected.report(
          {at,
           Severity::kError,
           checks::kEarlyEndMark,
           "a Ctrl-Z stands before the end of the file: every program of "
           "the suite stops reading there, which hides " +
               std::to_string(hiddenBytes) +
               (hiddenBytes == 1 ? " byte" : " bytes") + " in " +
               std::to_string(hiddenLines) +
               (hiddenLines == 1 ? " line" : " lines") + " after it",
           {}});
    }
  }

  // The data-item usage beside the PRO checks, for a file that was worth
  // threads; else first, so that the workers' memory is given back before
  // the reorganizer's stores are made. Its diagnostics follow the PRO
  // checks'.
  UsageReport usage{workers, items, {}};
  std::thread beside;
  const bool besides =
      workers.threaded() &&
      platform.startThread(&beside, &UsageReport::run, &usage);
  if (!besides) UsageReport::run(&usage);
  ProChecks pros(platform, proPart);
  pros.run(collected);
  if (besides) platform.joinThread(&beside);
  collected.take(usage.diagnostics);
  collected.passTo(findings, writer);
  if (graph) writeProGraph(output, display, proPart, pros);

  return {writer.errors(), writer.warnings(), writer.summary()};
}

}  // namespace zim::check
