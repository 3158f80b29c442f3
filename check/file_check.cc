// SPDX-License-Identifier: MIT
#include "check/file_check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "check/finding_list.h"
#include "check/input_watch.h"
#include "check/item_worker.h"
#include "check/pro_checks.h"
#include "check/pro_graph.h"
#include "check/pro_part.h"
#include "check/record_checks.h"
#include "check/tag_table.h"
#include "common/binding.h"
#include "common/line_file.h"
#include "common/run.h"
#include "datareorg/item_grouping.h"

namespace zim::check {

namespace {

// The checker reads lines whole up to this many characters, so that it can
// tell how long a line is that the programs cut.
constexpr std::size_t kArea = 65535;

// The threads that work out the data-item usage while the file is read:
// the reference step costs about twice the read.
constexpr unsigned kItemThreads = 3;

// Diagnostics kept until the end of the file, then ordered by line and
// written after the findings of the reading pass of the same line.
class Collected : public DiagnosticSink {
 public:
  void report(Diagnostic diagnostic) override {
    diagnostics_.push_back(std::move(diagnostic));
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

// What stands after the first Ctrl-Z: its bytes, and its lines as a
// reader would count them if the mark were gone (CR ends a line; Ctrl-Z
// bytes at the very end, the end mark a program writes, count for
// nothing).
struct Hidden {
  std::int64_t bytes = 0;
  std::int64_t lines = 0;
};

Hidden hiddenAfter(Platform& platform, const std::string& path,
                   std::int64_t markOffset) {
  Hidden hidden;
  int fd = platform.open(path, OpenIntent::kRead);
  if (fd < 0) return hidden;
  std::unique_ptr<char[]> buffer(new char[1 << 16]);
  std::int64_t offset = markOffset + 1;
  std::int64_t contentEnd = offset;  // just after the last byte but Ctrl-Z
  bool openLine = false;             // bytes since the last line end
  char previous = '\0';
  std::int64_t linesAtContentEnd = 0;
  bool openAtContentEnd = false;
  for (;;) {
    long n = platform.pread(fd, buffer.get(), 1 << 16, offset);
    if (n <= 0) break;
    for (long i = 0; i < n; ++i) {
      const char c = buffer[static_cast<std::size_t>(i)];
      if (c == 0x1A) {
        previous = c;
        continue;
      }
      if (c == '\r') {
        ++hidden.lines;
        openLine = false;
      } else if (!((c == '\n' || c == '\f') && previous == '\r')) {
        openLine = true;  // a LF or FF right after a CR belongs to it
      }
      previous = c;
      contentEnd = offset + i + 1;
      linesAtContentEnd = hidden.lines;
      openAtContentEnd = openLine;
    }
    offset += n;
  }
  platform.close(fd);
  hidden.bytes = contentEnd - (markOffset + 1);
  hidden.lines = linesAtContentEnd + (openAtContentEnd ? 1 : 0);
  return hidden;
}

}  // namespace

FileOutcome checkFile(Platform& platform, Output& output,
                      std::string_view display, std::string_view bindingValue,
                      const WriterOptions& options, bool graph) {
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

  TagTable tags;
  FindingList findings(kArea);
  RecordChecks records(findings);
  ProPart proPart;
  ItemWorker items(kItemThreads);
  datareorg::ItemGrouping grouping;
  std::uint32_t line = 0;
  while (!input.readNext().isEnd()) {
    ++line;
    const std::string_view record = input.record();
    const std::string_view area = input.area();
    const ConfigRecord config(area);
    // ZIMREEXE decides for each line when it sees the next one; the first
    // line is never looked at.
    if (line > 1 && grouping.next(config)) {
      std::uint64_t name;
      std::memcpy(&name, config.name().data(), sizeof name);
      findings.movedItem(line - 1, name, line);
    }
    const TagUse& use = tags.of(area);
    records.take(record, area, line, use, watch.sawLoneLf());
    if (use.pro) proPart.take(config, line);
    if (use.items) {
      items.takeLookedAt(
          area, record.substr(0, std::min(record.size(), kReportArea)), line);
    }
  }
  input.closeFile();
  proPart.end(line);

  if (watch.sawEndMark()) {
    FileName name = parseFileName(value, FileKind::kLineFile);
    Hidden hidden = hiddenAfter(platform, name.path, watch.endMarkOffset());
    if (hidden.bytes > 0) {
      const std::uint32_t at = watch.endMarkStartsLine() ? line + 1 : line;
      collected.report(
          {at,
           Severity::kError,
           checks::kEarlyEndMark,
           "a Ctrl-Z stands before the end of the file: every program of "
           "the suite stops reading there, which hides " +
               std::to_string(hidden.bytes) +
               (hidden.bytes == 1 ? " byte" : " bytes") + " in " +
               std::to_string(hidden.lines) +
               (hidden.lines == 1 ? " line" : " lines") + " after it",
           {}});
    }
  }

  // The usage is had first, so that the worker's memory is given back
  // before the reorganizer's stores are made; its diagnostics follow the
  // PRO checks'.
  const ItemUsage& usage = items.finish();
  ProChecks pros(platform, proPart);
  pros.run(collected);
  usage.report(collected);
  collected.passTo(findings, writer);
  if (graph) writeProGraph(output, display, proPart, pros);

  return {writer.errors(), writer.warnings(), writer.summary()};
}

}  // namespace zim::check
