// The PRO reorganizer, built twice: not built yet; binds its input and ends.

#include "common/line_file.h"
#include "common/platform.h"
#include "common/run.h"

#ifndef ZIM_PROGRAM_NAME
#error "ZIM_PROGRAM_NAME must name the program being built"
#endif

int main() {
  zim::PosixPlatform platform;
  zim::Run run(platform, ZIM_PROGRAM_NAME);
  zim::LineFile input(run, zim::Binding::environment("UT-S-DDIN"), 2048);
  input.openFile(zim::OpenMode::kInput);
  input.closeFile();
  run.stopRun();
}
