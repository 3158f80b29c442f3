// SPDX-License-Identifier: MIT
// Runs ZIMCHECK in this process on fuzzed configuration bytes and checks
// what every check must keep, whatever its input:
//
//   - it ends with exit code 0 or 1, and 1 exactly when it reports an
//     error (with --werror, also a warning);
//   - standard error holds the one summary line, and its counts are the
//     diagnostics on standard output;
//   - every diagnostic is one line of the documented form, at a line of
//     the file, with a known check name; in JSON one object per line;
//     a PRO graph is one DOT digraph;
//   - the input is unchanged and no file is left behind (the PRO store of
//     the reorganizer's phases lives in memory);
//   - the file read in small blocks, on two threads, gives the very same
//     output and summary.
//
// The first byte chooses the options: text, JSON or the graph, the input's
// format letter, --werror or --no-warnings. The rest is the file.

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check/file_check.h"
#include "check/output.h"
#include "check/program.h"
#include "common/testing/file_bytes.h"
#include "fuzz/fuzz_platform.h"

namespace {

constexpr std::string_view kChecks[] = {"dangling-destination",
                                        "missing-initial-pro",
                                        "initial-pro-reached",
                                        "too-many-destinations",
                                        "sequence-overflow",
                                        "lf-line-ends",
                                        "long-line",
                                        "early-end-mark",
                                        "orphan",
                                        "dangling-after-reorganization",
                                        "too-many-destinations-after-"
                                        "reorganization",
                                        "duplicate-pro",
                                        "undefined-item",
                                        "unused-item",
                                        "moved-item",
                                        "unknown-tag"};

[[noreturn]] void finding(std::string_view what, const std::string& out,
                          const std::string& err) {
  std::fprintf(stderr,
               "ZIMCHECK: %.*s\nstandard output:\n%s\nstandard "
               "error:\n%s\n",
               static_cast<int>(what.size()), what.data(), out.c_str(),
               err.c_str());
  std::abort();
}

bool knownCheck(std::string_view name) {
  for (std::string_view check : kChecks) {
    if (check == name) return true;
  }
  return false;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);  // no line end: a finding of its own
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::size_t filesIn(const std::string& directory) {
  std::size_t n = 0;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") ++n;
    }
    ::closedir(dir);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string& dir = zim::fuzz::scratchDirectory();
  zim::fuzz::clearDirectory(dir);
  if (::chdir(dir.c_str()) != 0) std::abort();
  zim::test::writeBytes("IN.CFG", input);

  static const char* const kFormats[] = {"", "[t]", "[n]", "[u]"};
  const int mode = options % 3;  // text, JSON, graph
  const bool werror = (options & 0x10) != 0;
  const bool noWarnings = (options & 0x20) != 0;
  std::vector<std::string> arguments;
  if (mode == 1) arguments.push_back("--format=json");
  if (mode == 2) arguments.push_back("--graph=dot");
  if (werror) arguments.push_back("--werror");
  if (noWarnings) arguments.push_back("--no-warnings");
  arguments.push_back(std::string("IN.CFG") + kFormats[(options >> 2) & 3]);

  zim::fuzz::FuzzPlatform platform;
  int code = -1;
  try {
    zim::check::runZimcheck(platform, arguments);
  } catch (const zim::fuzz::RunEnded& ended) {
    code = ended.code;
  }
  const std::string& out = platform.out();
  const std::string& err = platform.err();

  if (code != 0 && code != 1) finding("an exit code it never gives", out, err);
  unsigned long errors = 0, warnings = 0;
  char comma = 0;
  if (std::sscanf(err.c_str(), "%lu error%*[s]%c %lu", &errors, &comma,
                  &warnings) != 3 &&
      std::sscanf(err.c_str(), "%lu error%c %lu", &errors, &comma, &warnings) !=
          3) {
    finding("standard error is not one summary", out, err);
  }
  auto count = [](unsigned long n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
  };
  if (err != count(errors, "error") + ", " + count(warnings, "warning") +
                 " in IN.CFG\n") {
    finding("standard error is not one summary", out, err);
  }
  if ((code == 1) != (errors > 0))
    finding("exit code and errors differ", out, err);
  if (noWarnings && warnings > 0)
    finding("a warning under --no-warnings", out, err);
  if (werror && warnings > 0) finding("a warning under --werror", out, err);

  const std::vector<std::string_view> lines = linesOf(out);
  if (mode == 2) {
    if (out.rfind("digraph \"PROs of IN.CFG\" {\n", 0) != 0 || lines.empty() ||
        lines.back() != "}") {
      finding("the graph is not one digraph", out, err);
    }
    for (char c : out) {
      if (static_cast<unsigned char>(c) > 0x7E)
        finding("a graph not in ASCII", out, err);
    }
  } else {
    unsigned long seenErrors = 0, seenWarnings = 0;
    for (std::string_view line : lines) {
      std::string_view severity, check;
      if (mode == 0) {
        constexpr std::string_view kFile = "IN.CFG:";
        std::size_t colon = line.find(": ", kFile.size());
        std::size_t open = line.rfind(" [");
        if (line.substr(0, kFile.size()) != kFile ||
            colon == std::string_view::npos || open == std::string_view::npos ||
            line.back() != ']') {
          finding("a diagnostic of another form", out, err);
        }
        std::string_view number =
            line.substr(kFile.size(), colon - kFile.size());
        if (number.empty() ||
            number.find_first_not_of("0123456789") != std::string_view::npos) {
          finding("a line number that is no number", out, err);
        }
        severity =
            line.substr(colon + 2, line.find(':', colon + 2) - colon - 2);
        check = line.substr(open + 2, line.size() - open - 3);
      } else {
        if (line.rfind("{\"file\":\"IN.CFG\",\"line\":", 0) != 0 ||
            line.substr(line.size() - 2) != "]}") {
          finding("a JSON line of another form", out, err);
        }
        std::size_t at = line.find("\"severity\":\"") + 12;
        severity = line.substr(at, line.find('"', at) - at);
        at = line.find("\"check\":\"") + 9;
        check = line.substr(at, line.find('"', at) - at);
      }
      if (!knownCheck(check)) finding("an unknown check name", out, err);
      if (severity == "error") {
        ++seenErrors;
      } else if (severity == "warning") {
        ++seenWarnings;
      } else {
        finding("an unknown severity", out, err);
      }
    }
    if (seenErrors != errors || seenWarnings != warnings) {
      finding("the summary does not count the diagnostics", out, err);
    }
  }
  // The same check with the file read in blocks of a few bytes.
  zim::fuzz::FuzzPlatform cut;
  zim::check::WriterOptions writer;
  writer.format = mode == 1 ? zim::check::Format::kJson
                            : zim::check::Format::kText;
  writer.werror = werror;
  writer.noWarnings = noWarnings;
  std::string summary;
  {
    zim::check::Output output(cut, zim::kStdout);
    summary = zim::check::checkFile(cut, output, "IN.CFG", arguments.back(),
                                    writer, mode == 2,
                                    {1 + input.size() % 61, 2})
                  .summary;
  }
  if (cut.out() != out || summary + "\n" != err) {
    finding("the file read in blocks gives another output", cut.out(),
            summary);
  }

  if (zim::test::readBytes("IN.CFG") != input) {
    finding("the input changed", out, err);
  }
  if (filesIn(dir) != 1) finding("a file left behind", out, err);
  return 0;
}
