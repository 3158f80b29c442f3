// SPDX-License-Identifier: MIT
// ZIMPPATH on the real platform.

#include "common/usage.h"
#include "proxref/program.h"

int main(int argc, char** argv) {
  return zim::programMain(argc, argv, zim::proxref::kUsage,
                          zim::proxref::runZimppath);
}
