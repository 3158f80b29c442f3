// SPDX-License-Identifier: MIT
// ItemUsage: the data items a configuration defines and uses, from the
// very references that ZIMXREXE's report is made of (ReferenceCollector),
// with the line of each first definition and first use. It reports the
// items used but never defined, whose references the report leaves out,
// and the items defined but never used, which the report lists without a
// user. Special names ("HH:MM", "RSP$", ...) need no definition, and
// numbers and function names of expressions are no uses to report.

#ifndef CHECK_ITEM_USAGE_H_
#define CHECK_ITEM_USAGE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"
#include "dataxref/collect.h"

namespace zim::check {

class ItemUsage : private dataxref::XrefSink {
 public:
  ItemUsage() : collector_(*this) {}

  // One record as ZIMXREXE reads it: `area` padded with blanks, `record`
  // the characters read, at most ZIMXREXE's 1040.
  void take(std::string_view area, std::string_view record, std::uint32_t line);

  void report(DiagnosticSink& sink) const;

 private:
  struct Item {
    Name name;
    std::uint32_t definedAt = 0;  // 0: never defined
    std::uint32_t firstUse = 0;   // 0: never used
    std::uint32_t uses = 0;
  };

  void release(char section, const Name& dataItem, const Name& user,
               std::string_view num) override;
  // The item of `name`, added if new. A reference costs one probe of an
  // open table, since a file has millions of them.
  Item& item(const Name& name);
  void grow();

  dataxref::ReferenceCollector collector_;
  std::uint32_t line_ = 0;
  std::vector<Item> items_;  // in the order first seen
  // The open table: a name's eight bytes as one word, beside the index
  // + 1 of its item (0 for a free slot), so a probe reads one slot only.
  struct Slot {
    std::uint64_t word;
    std::uint32_t item;
  };
  std::vector<Slot> slots_;
};

}  // namespace zim::check

#endif  // CHECK_ITEM_USAGE_H_
