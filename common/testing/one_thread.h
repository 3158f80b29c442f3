// SPDX-License-Identifier: MIT
// OneThread: a test platform that gives no thread. Whatever a run would
// hand to a second thread it then does on its own, so that a test can
// compare the two ways of one run byte for byte.

#ifndef COMMON_TESTING_ONE_THREAD_H_
#define COMMON_TESTING_ONE_THREAD_H_

#include <thread>

#include "common/platform.h"

namespace zim {

template <class Base>
class OneThread : public Base {
 public:
  bool startThread(std::thread*, typename Base::ThreadWork, void*) override {
    return false;
  }
};

}  // namespace zim

#endif  // COMMON_TESTING_ONE_THREAD_H_
