// SPDX-License-Identifier: MIT
// Run: what one program run truly has once. It holds the platform, the
// program's 8-character name, the 16-bit ReturnCode, the console and the
// files that are open now, so that the run can end in one of two ways:
//
//   stopRun   closes every file still open (an output LineFile gets its
//             final Ctrl-Z) and exits with the low 8 bits of ReturnCode;
//   abortRun  writes the fatal report to standard error, sets ReturnCode to
//             99 and performs stopRun.
//
// The fatal report locates the failing call by a code that is fixed for
// each call site of a program: every library operation takes a
// CallSite, defaulted to its caller's.
//
// A run starts by making the process safe to run in: SIGXFSZ is ignored,
// so that a write beyond the file-size limit gets the status of a full
// disk; a closed descriptor 0, 1 or 2 is given to /dev/null, so that no
// file of the run takes its number and receives console lines or a fatal
// report; SIGINT, SIGTERM and SIGHUP remove the sort's work file before
// they end the process. What standard output is to the program decides
// the rest: a console (the reorganizers) ignores SIGPIPE and the run
// finishes its real product, the output file; a report (the two cross
// references) ends by SIGPIPE when its reader quits, and a closed
// standard output ends the run at once with the fatal report.

#ifndef COMMON_RUN_H_
#define COMMON_RUN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/call_site.h"
#include "common/console.h"
#include "common/platform.h"

namespace zim {

// The four-hexadecimal-digit location of a call site in the fatal report.
std::uint16_t callSiteCode(const CallSite& site);

class FileControl;

class Run {
 public:
  // `site`, the program's construction of its run, locates the fatal
  // report of a report program started with standard output closed.
  Run(Platform& platform, std::string_view programName,
      StandardOutput use = StandardOutput::kConsole,
      CallSite site = CallSite::current());
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Platform& platform() { return platform_; }
  Console& console() { return console_; }
  std::string_view programName() const { return programName_; }

  std::uint16_t returnCode() const { return returnCode_; }
  void setReturnCode(std::uint16_t code) { returnCode_ = code; }

  // Normal end (or the end after a program's own fatal message). A file
  // that fails to close here ends the run with the fatal report located
  // at `site`, the call of stopRun.
  [[noreturn]] void stopRun(CallSite site = CallSite::current());

  // Fatal end: the report with `message`, located at `site`; exit code 99.
  [[noreturn]] void abortRun(std::string_view message, const CallSite& site);
  // Fatal end for standard output that failed with `error` (an errno):
  // "BQ: File status " + the status of that error on a line file + " on
  // <STANDARD-OUTPUT>".
  [[noreturn]] void failStandardOutput(int error, const CallSite& site);

  // The files that stopRun closes. A FileControl registers itself when it
  // opens and leaves when it closes. The run holds at most kMaxOpenFiles:
  // one more ends the run at `site` with status 91 (too many open files)
  // on that file.
  void fileOpened(FileControl* file, const CallSite& site);
  void fileClosed(FileControl* file);

  // Work that must be done before the run stops, however it stops:
  // `hook(context)` is called once, at the start of the next stopRun or
  // abortRun (before the fatal report), and is then forgotten, so a stop
  // inside the hook goes on without it. A null hook forgets the one set.
  using StopHook = void (*)(void* context);
  void setStopHook(StopHook hook, void* context) {
    stopHook_ = hook;
    stopContext_ = context;
  }

  // The bytes of the fatal report for `message` at `site`.
  std::string fatalReport(std::string_view message,
                          const CallSite& site) const;

  static constexpr int kMaxOpenFiles = 16;

 private:
  void runStopHook();

  Platform& platform_;
  Console console_;
  std::string programName_;
  std::uint16_t returnCode_ = 0;
  std::array<FileControl*, kMaxOpenFiles> open_{};
  StopHook stopHook_ = nullptr;
  void* stopContext_ = nullptr;
};

}  // namespace zim

#endif  // COMMON_RUN_H_
