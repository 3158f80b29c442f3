// SPDX-License-Identifier: MIT
// PathRecord: the 20-character record of the PRO cross reference's sort,
// one per PRO header, destination, initial-PRO or primary-PRO record:
//
//   characters  1 to  8  toPro    the PRO that is led to
//   characters  9 to 16  fromPro  the PRO that leads to it, a pseudo name,
//                                 or 8 blanks for a PRO header
//   characters 17 to 20  num      a PRO header's number, else 4 blanks
//
// The whole record is the sort key, so equal records are identical and
// the order of the report is fully defined.

#ifndef PROXREF_PATH_RECORD_H_
#define PROXREF_PATH_RECORD_H_

#include <cstddef>
#include <string_view>

#include "common/name.h"

namespace zim::proxref {

inline constexpr std::size_t kToProOffset = 0;
inline constexpr std::size_t kFromProOffset = 8;
inline constexpr std::size_t kNumOffset = 16;
inline constexpr int kNumWidth = 4;
inline constexpr std::size_t kPathRecordLength = 20;
inline constexpr std::string_view kBlankNum = "    ";

// Pseudo FROM-PROs: an initial PRO, a primary PRO, a PRO that names
// itself as a destination.
inline constexpr Name kFromInit{"**INIT**"};
inline constexpr Name kFromPrim{"**PRIM**"};
inline constexpr Name kFromItself{"*ITSELF*"};

}  // namespace zim::proxref

#endif  // PROXREF_PATH_RECORD_H_
