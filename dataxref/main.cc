// ZIMXREXE: not built yet; binds its input and ends.

#include "common/line_file.h"
#include "common/platform.h"
#include "common/run.h"

int main() {
  zim::PosixPlatform platform;
  zim::Run run(platform, "ZIMXREXE");
  zim::LineFile input(run, zim::Binding::environment("UT-S-DDIN"), 1040);
  input.openFile(zim::OpenMode::kInput);
  input.closeFile();
  run.stopRun();
}
