// SPDX-License-Identifier: MIT
#include "check/program.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "check/file_check.h"
#include "check/options.h"
#include "check/output.h"
#include "common/binding.h"
#include "common/suite.h"
#include "common/usage.h"

namespace zim::check {

namespace {

constexpr int kClean = 0;
constexpr int kErrors = 1;
constexpr int kUsage = 2;

constexpr std::string_view kHelp =
    "Usage: ZIMCHECK [OPTION]... [FILE]...\n"
    "Check configuration files before the suite's programs run on them:\n"
    "every record that ZIMAREOR, ZIMPREOR, ZIMREEXE, ZIMXREXE or ZIMPPATH\n"
    "would refuse, drop, cut or move, each with its file and line.\n"
    "\n"
    "With no FILE, check the file that UT-S-DDIN, else DDIN, names (with an\n"
    "optional option group, as the programs read it).\n"
    "\n"
    "  --format=text|json  diagnostics as file:line: severity: message "
    "[check]\n"
    "                      (the default) or as one JSON object per line\n"
    "  --graph=dot         write the PRO graph in Graphviz DOT instead\n"
    "  --no-warnings       report errors only\n"
    "  --werror            count warnings as errors\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "A summary per file goes to standard error. Exit status: 0 without\n"
    "errors, 1 with errors, 2 for a bad option, a file that cannot be\n"
    "read or an output that cannot be written. See ZIMCHECK(1) for the\n"
    "checks.\n";

void fail(Platform& platform, std::string_view message) {
  writeLine(platform, kStderr, "ZIMCHECK: " + std::string(message));
}

// `code`, or, when a write of standard output has failed, the one-line
// error and 2: findings that did not reach the output are not a clean
// check.
int written(Platform& platform, const Output& output, int code) {
  if (output.error() == 0) return code;
  const int error = output.error();
  fail(platform, error == ENOSPC   ? "standard output: no space left"
                 : error == EFBIG  ? "standard output: file size limit reached"
                 : error == EPIPE  ? "standard output: the reader has gone"
                                   : "standard output: cannot be written");
  return kUsage;
}

// A file to check: the name to show and the value to bind it by.
struct Target {
  std::string display;
  std::string value;
};

// Whether `value` names a file the check can read; else the one-line
// error, naming `where` the name came from.
bool readable(Platform& platform, const std::string& value,
              std::string_view where, Target& target) {
  FileName name = parseFileName(value, FileKind::kLineFile);
  if (!name.status.isOk() || name.path.empty()) {
    fail(platform, std::string(where) + "\"" + value +
                       "\" is not a file name with a valid option group");
    return false;
  }
  target.display = name.path;
  target.value = value;
  FileInfo info;
  int rc = platform.stat(name.path, &info);
  if (rc == 0 && info.isDirectory) rc = -EISDIR;
  // A pipe or a device is only opened once, by the check itself.
  if (rc == 0 && !info.isRegular) return true;
  if (rc == 0) {
    int fd = platform.open(name.path, OpenIntent::kRead);
    if (fd >= 0) {
      platform.close(fd);
      return true;
    }
    rc = fd;
  }
  const std::string_view why = rc == -ENOENT || rc == -ENOTDIR ? "no such file"
                               : rc == -EISDIR ? "is a directory"
                               : rc == -EACCES || rc == -EPERM
                                   ? "permission denied"
                                   : "cannot be read";
  fail(platform, std::string(where) + name.path + ": " + std::string(why));
  return false;
}

int check(Platform& platform, const std::vector<std::string>& arguments) {
  ParsedOptions parsed = parseOptions(arguments);
  if (!parsed.error.empty()) {
    fail(platform, parsed.error + " (try --help)");
    return kUsage;
  }
  const Options& options = parsed.options;
  if (options.action != Options::Action::kCheck) {
    Output output(platform, kStdout);
    output.put(options.action == Options::Action::kHelp
                   ? std::string(kHelp)
                   : versionText("ZIMCHECK"));
    output.flush();
    return written(platform, output, kClean);
  }

  std::vector<Target> targets;
  if (options.files.empty()) {
    // The suite's binding: the long name, or else the part after its last
    // hyphen.
    const std::string_view longName = suite::kInputVariable;
    const std::string_view variable =
        platform.getenv(longName) ? longName
                                  : longName.substr(longName.rfind('-') + 1);
    std::optional<std::string> value = platform.getenv(variable);
    if (!value) {
      fail(platform,
           "no file to check: give file names or set UT-S-DDIN or DDIN "
           "(try --help)");
      return kUsage;
    }
    Target target;
    if (!readable(platform, *value, std::string(variable) + " names ",
                  target)) {
      return kUsage;
    }
    targets.push_back(std::move(target));
  } else {
    for (const std::string& file : options.files) {
      Target target;
      if (!readable(platform, file, "", target)) return kUsage;
      targets.push_back(std::move(target));
    }
  }

  Output output(platform, kStdout);
  bool errors = false;
  for (const Target& target : targets) {
    FileOutcome outcome =
        checkFile(platform, output, target.display, target.value,
                  options.writer, options.graph);
    output.flush();
    writeLine(platform, kStderr, outcome.summary);
    if (output.error() != 0) return written(platform, output, kUsage);
    if (outcome.errors > 0) errors = true;
  }
  return errors ? kErrors : kClean;
}

}  // namespace

void runZimcheck(Platform& platform,
                 const std::vector<std::string>& arguments) {
  // A write past the file-size limit fails with EFBIG and is reported,
  // rather than ending the check by a signal.
  platform.ignoreSignal(Signal::kFileSizeLimit, true);
  const int code = check(platform, arguments);
  platform.exit(code);
  std::abort();  // a platform whose exit returns breaks the run's contract
}

}  // namespace zim::check
