// SPDX-License-Identifier: MIT
#include "check/program.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "check/diagnostic.h"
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

// The one-line error of a standard output that `error` stopped, and its
// exit code: findings that did not reach the output are not a clean check.
int outputFailed(Platform& platform, int error) {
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

// Whether nothing but an option group follows the file name `path` at
// the start of `value`.
bool nameIsWhole(std::string_view value, std::string_view path) {
  const std::string_view rest = value.substr(path.size());
  return rest.empty() ||
         (rest.front() == '[' && rest.find(']') == rest.size() - 1);
}

// Whether `value` names a file the check can read; else the one-line
// error, naming `where` the name came from. A variable's value is read as
// the suite's programs read it, its name ending at the first blank or
// control character; an argument that goes on after that names a file
// that the check cannot open by its name, and is refused rather than
// read as its first word.
bool readable(Platform& platform, const std::string& value,
              std::string_view where, bool argument, Target& target) {
  FileName name = parseFileName(value, FileKind::kLineFile);
  if (!name.status.isOk() || name.path.empty()) {
    fail(platform, std::string(where) + quoted(value) +
                       " is not a file name with a valid option group");
    return false;
  }
  if (argument && !nameIsWhole(value, name.path)) {
    fail(platform, quoted(value) +
                       " is not one file name: a blank or a control "
                       "character ends a name of the suite");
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
  // A closed standard output would be given to /dev/null by the run of the
  // first file, and the findings lost with a status that says they were
  // written.
  FileInfo info;
  if (platform.fstat(kStdout, &info) == -EBADF) {
    return outputFailed(platform, EBADF);
  }
  if (options.action != Options::Action::kCheck) {
    Output output(platform, kStdout);
    output.put(options.action == Options::Action::kHelp
                   ? std::string(kHelp)
                   : versionText("ZIMCHECK"));
    output.flush();
    return output.error() != 0 ? outputFailed(platform, output.error())
                               : kClean;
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
    if (!readable(platform, *value, std::string(variable) + " names ", false,
                  target)) {
      return kUsage;
    }
    targets.push_back(std::move(target));
  } else {
    for (const std::string& file : options.files) {
      Target target;
      if (!readable(platform, file, "", true, target)) return kUsage;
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
    if (output.error() != 0) return outputFailed(platform, output.error());
    if (outcome.errors > 0) errors = true;
  }
  return errors ? kErrors : kClean;
}

}  // namespace

void runZimcheck(Platform& platform,
                 const std::vector<std::string>& arguments) {
  // A write past the file-size limit fails with EFBIG, and one to a pipe
  // whose reader has gone with EPIPE, and is reported, rather than ending
  // the check by a signal.
  platform.ignoreSignal(Signal::kFileSizeLimit, true);
  platform.ignoreSignal(Signal::kBrokenPipe, true);
  const int code = check(platform, arguments);
  platform.exit(code);
  std::abort();  // a platform whose exit returns breaks the run's contract
}

}  // namespace zim::check
