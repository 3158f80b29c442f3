// SPDX-License-Identifier: MIT
#include "check/record_checks.h"

#include <algorithm>
#include <string>

#include "common/config_record.h"

namespace zim::check {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string length(std::size_t size, std::size_t areaSize) {
  return std::to_string(size) + (size >= areaSize ? " or more" : "");
}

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

void RecordChecks::checkLf(std::string_view record, std::uint32_t line,
                           DiagnosticSink& sink) {
  lfReported_ = true;
  const auto lfs = std::count(record.begin(), record.end(), '\n');
  sink.report({line,
               Severity::kError,
               checks::kLfLineEnds,
               "the lines end in LF alone, without CR: every program of "
               "the suite reads " +
                   length(record.size(), areaSize_) + " characters with " +
                   std::to_string(lfs) + (lfs == 1 ? " LF" : " LFs") +
                   " in them as this one record",
               {}});
}

void RecordChecks::checkLength(std::string_view record, std::uint32_t line,
                               DiagnosticSink& sink) {
  if (record.size() > kReorganizerArea) {
    sink.report({line,
                 Severity::kError,
                 checks::kLongLine,
                 "the line is " + length(record.size(), areaSize_) +
                     " characters long: ZIMAREOR, ZIMPREOR and ZIMREEXE cut "
                     "it to 2048, ZIMXREXE and ZIMPPATH to 1040",
                 {}});
  } else {
    sink.report({line,
                 Severity::kWarning,
                 checks::kLongLine,
                 "the line is " + std::to_string(record.size()) +
                     " characters long: ZIMXREXE and ZIMPPATH cut it to 1040",
                 {}});
  }
}

void RecordChecks::take(std::string_view record, std::string_view area,
                        std::uint32_t line, const TagUse& use, bool mayHoldLf,
                        DiagnosticSink& sink) {
  // A record with LFs in it is a file's worth of lines: it is told once,
  // and its length is no line's.
  const bool hasLf =
      mayHoldLf && record.find('\n') != std::string_view::npos;
  if (hasLf) {
    if (!lfReported_) checkLf(record, line, sink);
  } else if (record.size() > kReportArea) {
    checkLength(record, line, sink);
  }
  if (!use.finding) return;
  // A record of blanks only, an empty line among them, has no tag.
  if (record.find_first_not_of(' ') == std::string_view::npos) return;
  reportTag(area.substr(0, kTagLength), line, sink);
}

void RecordChecks::reportTag(std::string_view tag, std::uint32_t line,
                             DiagnosticSink& sink) {
  const std::string_view nearest = nearestTag(tag);
  const bool shaped = isTagShaped(tag);
  std::string message =
      "the record begins with " + quoted(tag) +
      (shaped ? ", which is no tag of the suite"
              : ", which is not a tag (six capital letters, \":\" or \"?\", "
                "a blank)");
  if (!nearest.empty()) message += " but close to " + quoted(nearest);
  message += ": every program of the suite passes the record over";
  sink.report(
      {line, Severity::kWarning, checks::kUnknownTag, std::move(message), {}});
}

}  // namespace zim::check
