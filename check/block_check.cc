// SPDX-License-Identifier: MIT
#include "check/block_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "check/record_checks.h"
#include "common/config_record.h"
#include "datareorg/item_grouping.h"

namespace zim::check {

namespace {

// The tag and name fields: what the reference step reads of an area
// beyond the characters of the record.
constexpr std::size_t kNamedArea = kTagLength + kNameLength;

// A PRO header's area, which begins the PRO part for the grouping.
constexpr char kProPartStart[] = "ENTPRN:         ";
static_assert(sizeof kProPartStart == kTagLength + kNameLength + 1);

}  // namespace

BlockCheck::BlockCheck(std::size_t areaSize, std::size_t maxLength,
                       bool expandTabs)
    : area_(new char[areaSize]), decoder_(area_.get(), areaSize) {
  decoder_.setRules(maxLength, expandTabs);
}

void BlockCheck::check(const Block& block, BlockResult& result) {
  result.findings.empty();
  result.pros.clear();
  result.proPartBegins = false;
  RecordChecks records(result.findings);
  items_.begin(usage_, result.items);
  // The grouping from either state: before the PRO part has begun, and
  // after.
  datareorg::ItemGrouping before;
  datareorg::ItemGrouping begun;
  begun.next(ConfigRecord(std::string_view(kProPartStart, 16)));
  // Without a LF but right after a CR no record holds one.
  const bool mayHoldLf = holdsLoneLf(block.data(), block.size, '\0');

  forEachRecord(block, decoder_, [&](std::uint32_t line) {
    const std::string_view record = decoder_.record();
    const std::string_view area = decoder_.area();
    const ConfigRecord config(area);
    // ZIMREEXE decides for each line when it sees the next one; the first
    // line is never looked at.
    if (line > 1) {
      const bool movedBefore = before.next(config);
      const bool movedBegun = begun.next(config);
      if (movedBegun) {
        std::uint64_t name;
        std::memcpy(&name, config.name().data(), sizeof name);
        if (movedBefore) {
          result.findings.movedItem(line - 1, name, line);
        } else {
          result.findings.movedItemIfBegun(line - 1, name, line);
        }
      }
      if (config.hasTag(tag::kProHeader) || config.hasTag(tag::kItemUse)) {
        result.proPartBegins = true;
      }
    }
    const TagUse& use = tags_.of(area);
    records.take(record, area, line, use, mayHoldLf);
    if (use.pro) {
      ProRecord& pro = result.pros.emplace_back();
      pro.line = line;
      std::memcpy(pro.head, area.data(), sizeof pro.head);
    }
    if (use.items) {
      const std::string_view read =
          record.substr(0, std::min(record.size(), kReportArea));
      items_.take(area.substr(0, std::max(read.size(), kNamedArea)), read,
                  line);
    }
  });
  items_.end();
}

}  // namespace zim::check
