// The "DATAITEM CROSS REFERENCE": the output side of the cross
// reference's sort. XrefReport takes the XrefRecords in ascending order
// and prints three sections, PRONAME, USEDINDI and DBRECORD, each from a
// new page: per data item one line of its number, its name and up to
// seven users, and continuation lines for more users. Only defined items
// and special names are printed (a plain reference counts only after a
// record of the same item with a number); each item is listed once per
// user. The report ends with a form feed in the last column of its last
// line, or with a line of a form feed alone.
//
// Every line is written at once, as one console line ending in CR LF.

#ifndef DATAXREF_REPORT_H_
#define DATAXREF_REPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/console.h"
#include "common/sort_file.h"

namespace zim::dataxref {

// Prints every record that `sort` returns, then the end of the report.
void printReport(SortFile& sort, Console& console);

class XrefReport {
 public:
  explicit XrefReport(Console& console);
  XrefReport(const XrefReport&) = delete;
  XrefReport& operator=(const XrefReport&) = delete;

  // One 21-character record, in ascending order.
  void addRecord(const char* record);
  // The end of the report: the form feed and the last flush.
  void finish();

 private:
  static constexpr std::size_t kLineLength = 79;
  using Name = std::array<char, 8>;
  using Num = std::array<char, 4>;
  // Two names, or two numbers, compared as one word each.
  static bool sameName(const Name& a, const Name& b) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data(), sizeof x);
    std::memcpy(&y, b.data(), sizeof y);
    return x == y;
  }
  static bool sameNum(const Num& a, const Num& b) {
    std::uint32_t x;
    std::uint32_t y;
    std::memcpy(&x, a.data(), sizeof x);
    std::memcpy(&y, b.data(), sizeof y);
    return x == y;
  }

  // An 8-character name, or no name at all (unequal to every name).
  class HeldName {
   public:
    bool equals(const Name& name) const {
      return held_ && sameName(name_, name);
    }
    void assign(const Name& name) {
      name_ = name;
      held_ = true;
    }

   private:
    bool held_ = false;
    Name name_{};
  };

  // Writes the pending line if it is to be printed, and starts it afresh.
  void flushLine();
  // Writes the page header.
  void startPage();
  void show(std::string_view line) { console_.showLine(line); }

  Console& console_;
  char section_ = '0';
  int lineCount_ = 99;
  std::uint16_t pageNumber_ = 0;
  int slotCount_ = 0;
  HeldName lineItem_;
  HeldName lastNumbered_;
  HeldName previousItem_;
  HeldName previousUser_;
  std::array<char, 4> previousNum_;
  Name lastPrinted_;
  std::array<char, kLineLength> printLine_;
  std::array<char, kLineLength> titleLine_;
  std::string_view heading_;
};

}  // namespace zim::dataxref

#endif  // DATAXREF_REPORT_H_
