// ZIMAREOR or ZIMPREOR on the real platform: the variant is the one the
// linked reorganizer library is built as.

#include "common/platform.h"
#include "reorg/program.h"

int main() {
  zim::PosixPlatform platform;
  zim::reorg::runReorganizer(platform);
}
