// SPDX-License-Identifier: MIT

#include "common/run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/file_control.h"

namespace zim {

std::uint16_t callSiteCode(const CallSite& site) {
  // FNV-1a over the file's last component and the line: fixed for a call
  // site of a given source, whatever the build directory.
  const char* file = site.file_name();
  const char* slash = std::strrchr(file, '/');
  if (slash != nullptr) file = slash + 1;
  std::uint32_t hash = 2166136261u;
  for (const char* p = file; *p != '\0'; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  std::uint32_t line = site.line();
  for (int i = 0; i < 4; ++i) {
    hash = (hash ^ (line & 0xFF)) * 16777619u;
    line >>= 8;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

Run::Run(Platform& platform, std::string_view programName,
         StandardOutput use, CallSite site)
    : platform_(platform), console_(*this, use), programName_(programName) {
  platform_.ignoreSignal(Signal::kFileSizeLimit, true);
  platform_.ignoreSignal(Signal::kBrokenPipe, use == StandardOutput::kConsole);
  platform_.catchInterrupts();
  bool reportClosed = false;
  for (int fd : {kStdin, kStdout, kStderr}) {
    FileInfo info;
    if (platform_.fstat(fd, &info) != -EBADF) continue;
    if (fd == kStdout && use == StandardOutput::kReport) reportClosed = true;
    // The lowest free number is this one: those below it are open now.
    int opened = platform_.open(
        "/dev/null", fd == kStdin ? OpenIntent::kRead
                                  : OpenIntent::kWriteTruncate);
    if (opened >= 0 && opened != fd) platform_.close(opened);
  }
  if (reportClosed) failStandardOutput(EBADF, site);
}

void Run::fileOpened(FileControl* file, const CallSite& site) {
  for (auto& slot : open_) {
    if (slot == file) return;
  }
  for (auto& slot : open_) {
    if (slot == nullptr) {
      slot = file;
      return;
    }
  }
  abortRun(file->fatalMessage(FileStatus::denied()), site);
}

void Run::fileClosed(FileControl* file) {
  for (auto& slot : open_) {
    if (slot == file) slot = nullptr;
  }
}

void Run::runStopHook() {
  StopHook hook = stopHook_;
  stopHook_ = nullptr;
  if (hook != nullptr) hook(stopContext_);
}

void Run::stopRun(CallSite site) {
  runStopHook();
  // Each file leaves the table before it is closed, so a close that fails
  // (and ends the run again through abortRun) closes only the files left.
  for (auto& slot : open_) {
    if (slot != nullptr) {
      FileControl* file = slot;
      slot = nullptr;
      file->closeAtStop(site);
    }
  }
  platform_.exit(returnCode_ & 0xFF);
  std::abort();  // a platform whose exit returns breaks the run's contract
}

std::string Run::fatalReport(std::string_view message,
                             const CallSite& site) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::uint16_t code = callSiteCode(site);
  std::string report = "\r\n\n";
  report += message;
  report += "\r\nError detected at offset ";
  for (int shift = 12; shift >= 0; shift -= 4) {
    report += kHex[(code >> shift) & 0xF];
  }
  report += " in segment 00 of program ";
  report += programName_;
  report += "\r\n";
  return report;
}

void Run::failStandardOutput(int error, const CallSite& site) {
  std::string message = "BQ: File status ";
  message += statusForError(error, FileKind::kLineFile).text();
  message += " on <STANDARD-OUTPUT>";
  abortRun(message, site);
}

void Run::abortRun(std::string_view message, const CallSite& site) {
  runStopHook();
  // A failing standard error is ignored: the exit code still tells.
  writeWhole(platform_, kStderr, fatalReport(message, site));
  returnCode_ = 99;
  stopRun(site);
}

}  // namespace zim
