// SPDX-License-Identifier: MIT
// ZIMXREXE on the real platform.

#include "common/usage.h"
#include "dataxref/program.h"

int main(int argc, char** argv) {
  return zim::programMain(argc, argv, zim::dataxref::kUsage,
                          zim::dataxref::runZimxrexe);
}
