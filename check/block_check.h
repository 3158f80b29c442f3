// SPDX-License-Identifier: MIT
// BlockCheck: the checks of one block of lines (BlockReader) that each
// record gives on its own or with the records of its block alone, done on
// any thread and in any order: the record checks, the tag of each record,
// the data-item usage of the block (PartItems) and the data-item
// reorganizer's grouping from both of its states. What must be taken in
// file order is left in a BlockResult: the findings, the records that the
// PRO part keeps, and what the grouping and the usage take from the blocks
// before.
//
// A BlockCheck holds a record area and the tables of one thread; the
// usage of every block it checks after each one's Begun part gathers in
// its own usage().

#ifndef CHECK_BLOCK_CHECK_H_
#define CHECK_BLOCK_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/block_reader.h"
#include "check/finding_list.h"
#include "check/item_usage.h"
#include "check/part_items.h"
#include "check/tag_table.h"
#include "common/line_decoder.h"

namespace zim::check {

// A record that ProPart::take looks at: its line and the first 16
// characters of its area, its tag and its name.
struct ProRecord {
  std::uint32_t line;
  char head[16];
};

struct BlockResult {
  explicit BlockResult(std::size_t areaSize) : findings(areaSize) {}

  // In line order; a moved item of movedItemIfBegun is one only when the
  // PRO part has begun before the block.
  FindingList findings;
  std::vector<ProRecord> pros;
  PartItems::Begun items;
  // A record of the block but the file's first begins the PRO part for
  // the data-item reorganizer.
  bool proPartBegins = false;
};

class BlockCheck {
 public:
  // The line file's rules: `areaSize` characters of area, at most
  // `maxLength` in a record, TABs expanded or kept.
  BlockCheck(std::size_t areaSize, std::size_t maxLength, bool expandTabs);
  BlockCheck(const BlockCheck&) = delete;
  BlockCheck& operator=(const BlockCheck&) = delete;

  void check(const Block& block, BlockResult& result);
  // The usage of the records of the blocks checked after their Begun parts.
  ItemUsage& usage() { return usage_; }

 private:
  std::unique_ptr<char[]> area_;
  LineDecoder decoder_;
  // A record keeps at least its tag and name: the first 16 bytes of a line
  // without control characters are those of its record.
  bool plainHeads_ = false;
  TagTable tags_;
  PartItems items_;
  ItemUsage usage_;
};

}  // namespace zim::check

#endif  // CHECK_BLOCK_CHECK_H_
