// SPDX-License-Identifier: MIT
// fatalError: the reorganizer's own fatal end. It shows "FATAL ERROR "
// followed by the 20 characters of an ErrorText as a line that stays on the
// screen and ends the run with return code 64. Files still open are closed
// by the end of the run; the PRO store stays on disk and DDOUT, created
// only by the output side, does not exist yet.

#ifndef REORG_FATAL_ERROR_H_
#define REORG_FATAL_ERROR_H_

#include <string_view>

#include "common/run.h"

namespace zim::reorg {

// A PRO that the store does not hold.
inline constexpr std::string_view kReadError = "READ ERROR          ";
// A walk that needs more PROs numbered than 5 digits tell apart.
inline constexpr std::string_view kSequenceOverflow = "SEQUENCE NO OVERFLOW";

inline constexpr std::uint16_t kFatalReturnCode = 64;

[[noreturn]] void fatalError(Run& run, std::string_view errorText);

}  // namespace zim::reorg

#endif  // REORG_FATAL_ERROR_H_
