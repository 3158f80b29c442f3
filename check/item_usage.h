// SPDX-License-Identifier: MIT
// ItemUsage: the data items a configuration defines and uses, from the
// very references that ZIMXREXE's report is made of (ReferenceCollector),
// with the line of each first definition and first use. It reports the
// items used but never defined, whose references the report leaves out,
// and the items defined but never used, which the report lists without a
// user. Special names ("HH:MM", "RSP$", ...) need no definition, and
// numbers and function names of expressions are no uses to report.
//
// The usage of a part of the file can be added to the usage of the part
// before it (add), so that parts worked out apart give the usage of the
// whole: first lines stay the first, counts add up, and items keep the
// order in which the file first names them.

#ifndef CHECK_ITEM_USAGE_H_
#define CHECK_ITEM_USAGE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "dataxref/collect.h"

namespace zim::check {

class ItemUsage {
 public:
  // A record of the reference step, at `line`.
  void release(const Name& dataItem, std::string_view num, char section,
               std::uint32_t line);
  // The usage of the records after those seen so far.
  void add(const ItemUsage& later);
  // Forgets every item, keeping the memory.
  void clear();
  bool empty() const { return items_.empty(); }

  void report(DiagnosticSink& sink) const;

 private:
  struct Item {
    Name name;
    std::uint32_t definedAt = 0;  // 0: never defined
    std::uint32_t firstUse = 0;   // 0: never used
    std::uint32_t uses = 0;
  };

  // The item of `name`, added if new. A reference costs one probe of an
  // open table, since a file has millions of them.
  Item& item(const Name& name);
  void grow();

  std::vector<Item> items_;  // in the order first seen
  // The open table: a name's eight bytes as one word, beside the index
  // + 1 of its item (0 for a free slot), so a probe reads one slot only.
  struct Slot {
    std::uint64_t word;
    std::uint32_t item;
  };
  std::vector<Slot> slots_;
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
    line_ = line;
    collector_.take(area, record);
  }
  char section() const { return collector_.section(); }
  // The usage that the next records go to.
  void sendTo(ItemUsage& usage) { usage_ = &usage; }

 private:
  void release(char section, const Name& dataItem, const Name&,
               std::string_view num) override {
    usage_->release(dataItem, num, section, line_);
  }

  ItemUsage* usage_;
  dataxref::ReferenceCollector collector_;
  std::uint32_t line_ = 0;
};

}  // namespace zim::check

#endif  // CHECK_ITEM_USAGE_H_
