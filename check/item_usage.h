// SPDX-License-Identifier: MIT
// ItemUsage: the data items a configuration defines and uses, from the
// very references that ZIMXREXE's report is made of (ReferenceCollector),
// with the line of each first definition and first use. It reports the
// items used but never defined, whose references the report leaves out,
// and the items defined but never used, which the report lists without a
// user. Special names ("HH:MM", "RSP$", ...) need no definition, and
// numbers and function names of expressions are no uses to report.
//
// Each reference carries its place in the file (Stamp: its line, and its
// rank among the references of that line), so that usages of parts of the
// file worked out in any order add up (add) to the usage of the whole:
// the first place stays the first and counts add up. The report comes in
// the order of the places it names.

#ifndef CHECK_ITEM_USAGE_H_
#define CHECK_ITEM_USAGE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "dataxref/collect.h"

namespace zim::check {

// A reference's place: its line in the high bits, its rank in that line
// in the low 16. 0 stands for none.
using Stamp = std::uint64_t;
inline constexpr unsigned kRankBits = 16;
inline Stamp stampOf(std::uint32_t line) { return Stamp{line} << kRankBits; }
inline std::uint32_t lineOf(Stamp stamp) {
  return static_cast<std::uint32_t>(stamp >> kRankBits);
}

class ItemUsage {
 public:
  // A record of the reference step, at `stamp`.
  void release(const Name& dataItem, std::string_view num, char section,
               Stamp stamp);
  // What release() keeps of a record: a definition or a use of the name
  // whose eight bytes are `word`.
  void define(std::uint64_t word, Stamp stamp);
  void use(std::uint64_t word, Stamp stamp);
  // The usage of other records of the same file, in any order.
  void add(const ItemUsage& other);
  // Forgets every item, keeping the memory.
  void clear();
  bool empty() const { return count_ == 0; }

  void report(DiagnosticSink& sink) const;

 private:
  // The places of an item: 0 for none.
  struct Places {
    Stamp definedAt;
    Stamp firstUse;
  };

  // The slot of the name whose eight bytes are `word`, added if new. A
  // file has millions of references, so a probe reads the table of words
  // alone, and a use only the count beside it: the places are looked at
  // for a definition and for the first use only. The name of eight NUL
  // bytes, which marks a free slot, has the slot past the table.
  std::size_t slotOf(std::uint64_t word);
  void grow();
  std::size_t zeroSlot() const { return words_.size(); }

  std::vector<std::uint64_t> words_;  // the open table, a power of two
  std::vector<std::uint32_t> uses_;   // beside each slot, and the zero's
  std::vector<Places> places_;        // beside each slot, and the zero's
  unsigned bits_ = 0;                 // the table holds 2 to these slots
  std::size_t count_ = 0;             // names held
  bool zeroHeld_ = false;
};

// The usage of the records handed to take(), in file order, from a
// ReferenceCollector that starts in `section`.
class ItemReferences : private dataxref::XrefSink {
 public:
  ItemReferences(ItemUsage& usage, char section)
      : usage_(&usage), collector_(*this, section) {}

  // One record as ZIMXREXE reads it: `area` padded with blanks, `record`
  // the characters read, at most ZIMXREXE's 1040.
  void take(std::string_view area, std::string_view record,
            std::uint32_t line) {
    stamp_ = stampOf(line);
    collector_.take(area, record);
  }
  char section() const { return collector_.section(); }
  // The usage that the next records go to.
  void sendTo(ItemUsage& usage) { usage_ = &usage; }

 private:
  void release(char section, const Name& dataItem, const Name&,
               std::string_view num) override {
    usage_->release(dataItem, num, section, ++stamp_);
  }

  ItemUsage* usage_;
  dataxref::ReferenceCollector collector_;
  Stamp stamp_ = 0;
};

}  // namespace zim::check

#endif  // CHECK_ITEM_USAGE_H_
