// ZIMXREXE on the real platform.

#include "common/platform.h"
#include "dataxref/program.h"

int main() {
  zim::PosixPlatform platform;
  zim::dataxref::runZimxrexe(platform);
}
