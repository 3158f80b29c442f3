// ZIMREEXE on the real platform.

#include "common/platform.h"
#include "datareorg/program.h"

int main() {
  zim::PosixPlatform platform;
  zim::datareorg::runZimreexe(platform);
}
