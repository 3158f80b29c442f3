// SPDX-License-Identifier: MIT
// The names and limits that the five programs of the suite share: the
// environment names that bind the configuration files, the record areas,
// the longest record a sort of the suite is declared for, the fixed names
// of the work files, the programs' own names and the blank name.
//
// Each is written here once; a program or the library names it from here.

#ifndef COMMON_SUITE_H_
#define COMMON_SUITE_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "common/name.h"

namespace zim::suite {

// The environment names of the configuration files. Each is tried as it
// stands and then as the part after its last "-" ("DDIN", "DDOUT").
inline constexpr std::string_view kInputVariable = "UT-S-DDIN";
inline constexpr std::string_view kOutputVariable = "UT-S-DDOUT";

// Record areas of the configuration: the three reorganizers read and write
// lines of up to 2048 characters, the two reports read lines of up to 1040.
inline constexpr std::size_t kReorganizerArea = 2048;
inline constexpr std::size_t kReportArea = 1040;

// The longest record that any program's sort is declared for: ZIMREEXE
// declares its batches as long as a line of 2048 characters with 27 of
// header before it, so that its sort's least budget stays what it was.
inline constexpr std::size_t kLongestSortRecord = 2075;

// Work files, in the current directory. The PRO store's literal carries an
// option group that names no option; its file on disk is the name without
// it.
inline constexpr std::string_view kProStoreBinding = "ZIMPREOR.$T1[X]";
inline constexpr std::string_view kProStoreFile = "ZIMPREOR.$T1";
inline constexpr std::string_view kProSortWorkFile = "ZIMPREOR.$S1";
inline constexpr std::string_view kSortWorkFile = "ZIMREORG.TMP";

// The programs, by the names their fatal reports give.
inline constexpr Name kZimareor{"ZIMAREOR"};
inline constexpr Name kZimpreor{"ZIMPREOR"};
inline constexpr Name kZimxrexe{"ZIMXREXE"};
inline constexpr Name kZimreexe{"ZIMREEXE"};
inline constexpr Name kZimppath{"ZIMPPATH"};

// The work files of each program's run: the PRO reorganizers' store and
// sort work file, the sort work file of the other three.
inline constexpr std::string_view kReorganizerWorkFiles[] = {
    kProStoreFile, kProSortWorkFile};
inline constexpr std::string_view kOtherWorkFiles[] = {kSortWorkFile};
constexpr std::span<const std::string_view> workFilesOf(
    std::string_view program) {
  if (program == kZimareor.view() || program == kZimpreor.view()) {
    return kReorganizerWorkFiles;
  }
  return kOtherWorkFiles;
}

// The name of a record that ends right after its tag.
inline constexpr Name kBlankName{};

}  // namespace zim::suite

#endif  // COMMON_SUITE_H_
