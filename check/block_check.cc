// SPDX-License-Identifier: MIT
#include "check/block_check.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "check/record_checks.h"
#include "common/config_record.h"
#include "datareorg/item_grouping.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zim::check {

namespace {

// The tag and name fields: what the reference step reads of an area
// beyond the characters of the record.
constexpr std::size_t kNamedArea = kTagLength + kNameLength;

// The most characters a TAB becomes.
constexpr std::size_t kTabWidth = 8;

// Whether the 16 bytes at `bytes` hold a byte below 0x20.
bool controlsIn(const char* bytes) {
#if defined(__SSE2__)
  // A byte below 0x20 is one below 0xA0 once its high bit is flipped,
  // compared as signed bytes.
  const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  return _mm_movemask_epi8(_mm_cmplt_epi8(
             _mm_xor_si128(bytes16, _mm_set1_epi8(static_cast<char>(0x80))),
             _mm_set1_epi8(static_cast<char>(0xA0)))) != 0;
#else
  for (std::size_t i = 0; i < 16; ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x20) return true;
  }
  return false;
#endif
}

// A PRO header's area, which begins the PRO part for the grouping.
constexpr char kProPartStart[] = "ENTPRN:         ";
static_assert(sizeof kProPartStart == kTagLength + kNameLength + 1);

}  // namespace

BlockCheck::BlockCheck(std::size_t areaSize, std::size_t maxLength,
                       bool expandTabs)
    : area_(new char[areaSize]), decoder_(area_.get(), areaSize) {
  decoder_.setRules(maxLength, expandTabs);
  plainHeads_ = decoder_.limit() >= kNamedArea;
}

void BlockCheck::check(const Block& block, BlockResult& result) {
  result.findings.reset();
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
  // A line that no check needs the record of is passed over: one whose
  // first 16 bytes are its tag and name as they stand, whose tag no check
  // looks at, and which is too short to be long even with its TABs
  // expanded, in a block where no record holds a LF.
  auto passOver = [&](std::string_view bytes) {
    if (mayHoldLf || !plainHeads_ || bytes.size() < kNamedArea ||
        bytes.size() > kReportArea / kTabWidth ||
        controlsIn(bytes.data())) {
      return false;
    }
    const TagUse& use = tags_.of(bytes);
    return !(use.finding || use.pro || use.items || use.grouping);
  };

  forEachRecord(block, decoder_, passOver, [&](std::uint32_t line) {
    const std::string_view record = decoder_.record();
    const std::string_view area = decoder_.area();
    const ConfigRecord config(area);
    const TagUse& use = tags_.of(area);
    // ZIMREEXE decides for each line when it sees the next one; the first
    // line is never looked at, and a line of another tag changes nothing.
    if (use.grouping && line > 1) {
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
