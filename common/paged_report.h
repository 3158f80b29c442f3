// SPDX-License-Identifier: MIT
// PagedReport: the pages of a printed report on the console. A program
// builds each body line itself and hands it over whole; the report puts a
// page heading above it when one is due, a gap line of one blank before
// the first line of every new key, and blanks the key of a continuation
// line. Every line, heading lines included, is one console line: written
// at once, by itself, ending in CR LF.
//
// The key of a body line is the 8-character name at the layout's key
// column. A page opens with four lines that are not counted: the title
// line (a blank, or FF from the second page on; BS; the title; "PAGE: " and
// the page number), a line of one blank, the column heads and the
// underline. The page number is a 16-bit count shown modulo 100, a leading
// zero as a blank and 00 as two blanks. The line count starts at 99; a body
// line that finds it above the layout's limit opens a new page. Every gap
// line and every body line handed over, shown or not, counts one.

#ifndef COMMON_PAGED_REPORT_H_
#define COMMON_PAGED_REPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/console.h"

namespace zim {

// The fixed shape of one report's pages. Columns count from 0; the
// defaults are what every report of the suite has.
struct PageLayout {
  std::size_t width;         // of the title line, 10 to kMaxPageWidth
  std::string_view title;    // the report's title ...
  std::size_t titleColumn;   // ... and its first column
  std::size_t keyColumn = 5; // where a body line's key stands
  // A body line that finds the count above it opens a page: a page holds
  // at least 57 counted lines and, with a gap line, at most 58.
  std::uint16_t lineLimit = 56;
  // When not null: called with each body line that shows its key (the
  // first of a new key, or the first on a page), after the gap line and
  // before the line is written.
  void (*keyShown)(std::span<char> line) = nullptr;
};

// The two heading lines under the title: the column heads, the underline.
struct ColumnHeads {
  std::string_view heads;
  std::string_view underline;
};

inline constexpr std::size_t kMaxPageWidth = 132;
inline constexpr std::size_t kReportKeyWidth = 8;
// The last line of a report carries it in its last column.
inline constexpr char kFormFeed = '\f';

class PagedReport {
 public:
  PagedReport(Console& console, const PageLayout& layout, ColumnHeads heads);
  PagedReport(const PagedReport&) = delete;
  PagedReport& operator=(const PagedReport&) = delete;

  // The column heads of the pages opened from now on.
  void setColumnHeads(ColumnHeads heads) { heads_ = heads; }
  // The next body line opens a new page, whatever the count.
  void breakPage() { lineCount_ = kStartCount; }

  // One body line, at least as wide as the key column and the key. The
  // key of a continuation line (the key of the line printed just before
  // it on this page) is blanked in `line` itself; a line that is then all
  // blank is counted but not written.
  void print(std::span<char> line);
  // A line outside the pages: written, never counted.
  void printLoose(std::string_view line) { console_.showLine(line); }

 private:
  static constexpr std::uint16_t kStartCount = 99;
  using Key = std::array<char, kReportKeyWidth>;

  void startPage();

  Console& console_;
  PageLayout layout_;
  ColumnHeads heads_;
  std::array<char, kMaxPageWidth> titleLine_;
  Key lastPrinted_;
  std::uint16_t lineCount_ = kStartCount;
  std::uint16_t pageNumber_ = 0;
};

}  // namespace zim

#endif  // COMMON_PAGED_REPORT_H_
