// SPDX-License-Identifier: MIT
// Running ZIMCHECK in the end-to-end tests: unlike the five programs it
// takes arguments, so it is started with them in a child of its own, in a
// directory of the test's, with only the environment the test gives.

#ifndef TESTS_CHECK_SUPPORT_H_
#define TESTS_CHECK_SUPPORT_H_

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace zim::testing {

// `inChild`, when given, runs in the child just before the exec, to give
// the check standard streams of its own (it must not allocate).
inline ProcessResult runCheck(const std::vector<std::string>& arguments,
                              const Environment& env, const std::string& cwd,
                              void (*inChild)() = nullptr) {
  const std::string program = programPath("ZIMCHECK");
  std::vector<std::string> strings;
  for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(keep)) {
      strings.push_back(std::string(keep) + "=" + value);
    }
  }
  std::vector<std::string> args = arguments;
  return runForked(
      [&] {
        std::vector<char*> envp;
        for (std::string& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (inChild) inChild();
        ::execve(program.c_str(), argv.data(), envp.data());
      },
      cwd);
}

}  // namespace zim::testing

#endif  // TESTS_CHECK_SUPPORT_H_
