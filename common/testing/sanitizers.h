// SPDX-License-Identifier: MIT
// kSanitized: whether this build runs under AddressSanitizer. Its runtime
// makes very large runs too slow for the test suite, and opens descriptors
// of its own, so a test that uses up a program's descriptors or memory
// sees the sanitizer's errors instead of the program's.

#ifndef COMMON_TESTING_SANITIZERS_H_
#define COMMON_TESTING_SANITIZERS_H_

namespace zim::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace zim::test

#endif  // COMMON_TESTING_SANITIZERS_H_
