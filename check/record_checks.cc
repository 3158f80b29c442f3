// SPDX-License-Identifier: MIT
#include "check/record_checks.h"

#include <algorithm>

#include "common/config_record.h"

namespace zim::check {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

bool isTagShaped(std::string_view tag) {
  if (tag.size() != kTagLength) return false;
  for (std::size_t i = 0; i < 6; ++i) {
    if (tag[i] < 'A' || tag[i] > 'Z') return false;
  }
  return (tag[6] == ':' || tag[6] == '?') && tag[7] == ' ';
}

std::string_view nearestTag(std::string_view tag) {
  for (std::string_view known : tag::kAll) {
    int differ = 0;
    bool caseOnly = true;
    for (std::size_t i = 0; i < kTagLength; ++i) {
      if (tag[i] == known[i]) continue;
      ++differ;
      if (lower(tag[i]) != lower(known[i])) caseOnly = false;
    }
    if (differ <= 1 || caseOnly) return known;
  }
  return {};
}

void RecordChecks::checkLine(std::string_view record, std::uint32_t line,
                             bool mayHoldLf) {
  // A record with LFs in it is a file's worth of lines: it is told once,
  // and its length is no line's.
  if (mayHoldLf && record.find('\n') != std::string_view::npos) {
    if (!lfReported_) {
      lfReported_ = true;
      findings_.lfLineEnds(
          line, record.size(),
          static_cast<std::size_t>(
              std::count(record.begin(), record.end(), '\n')));
    }
    return;
  }
  if (record.size() > kReportArea) findings_.longLine(line, record.size());
}

}  // namespace zim::check
