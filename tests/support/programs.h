// SPDX-License-Identifier: MIT
// The five programs as the end-to-end tests name them, and what each one
// makes: the two PRO reorganizers and ZIMREEXE write a configuration
// (DDOUT), the two cross references print a report on standard output.

#ifndef TESTS_SUPPORT_PROGRAMS_H_
#define TESTS_SUPPORT_PROGRAMS_H_

#include <string_view>

namespace zim::testing {

inline constexpr const char* kAllPrograms[] = {"ZIMAREOR", "ZIMPREOR",
                                               "ZIMXREXE", "ZIMREEXE",
                                               "ZIMPPATH"};
// The programs that write a configuration.
inline constexpr const char* kReorganizers[] = {"ZIMAREOR", "ZIMPREOR",
                                                "ZIMREEXE"};
// The two that walk the PRO tree through their PRO store.
inline constexpr const char* kProReorganizers[] = {"ZIMAREOR", "ZIMPREOR"};

inline bool isReport(std::string_view program) {
  return program == "ZIMXREXE" || program == "ZIMPPATH";
}
inline bool isProReorganizer(std::string_view program) {
  return program == "ZIMAREOR" || program == "ZIMPREOR";
}

}  // namespace zim::testing

#endif  // TESTS_SUPPORT_PROGRAMS_H_
