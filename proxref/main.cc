// ZIMPPATH on the real platform.

#include "common/platform.h"
#include "proxref/program.h"

int main() {
  zim::PosixPlatform platform;
  zim::proxref::runZimppath(platform);
}
