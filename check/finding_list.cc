// SPDX-License-Identifier: MIT
#include "check/finding_list.h"

#include <cstring>

#include "check/record_checks.h"

namespace zim::check {

namespace {

// Turns the compact findings into the diagnostics a user reads, and merges the findings of one
// part of the file into the list of the whole. takeFrom() settles what a part cannot know by
// itself: whether its moved items count, and whether an LF finding is already held. describe()
// later words one finding from its two numbers, and takes unknown-tag messages from a cache. A
// length that reaches the record area is worded "or more", because the record may go on beyond it.
std::string length(std::size_t size, std::size_t areaSize) {
  return std::to_string(size) + (size >= areaSize ? " or more" : "");
}

// The view points into the caller's word and must not outlive it; a temporary word lasts only to
// the end of the full expression.
std::string_view bytesOf(const std::uint64_t& word) {
  return {reinterpret_cast<const char*>(&word), sizeof word};
}

}  // namespace

const std::string& FindingList::tagMessage(std::uint64_t word) {
  auto at = tagMessages_.find(word);
  if (at != tagMessages_.end()) return at->second;
  const std::string_view tag = bytesOf(word);
  const std::string_view nearest = nearestTag(tag);
  std::string message =
      "the record begins with " + quoted(tag) +
      (isTagShaped(tag)
           ? ", which is no tag of the suite"
           : ", which is not a tag (six capital letters, \":\" or \"?\", "
             "a blank)");
  if (!nearest.empty()) message += " but close to " + quoted(nearest);
  message += ": every program of the suite passes the record over";
  // Past the limit the message goes to made_, which the next such call overwrites, so the returned
  // reference has to be copied before then, as describe() does.
  if (tagMessages_.size() >= kKeptMessages) {
    made_ = std::move(message);
    return made_;
  }
  return tagMessages_.emplace(word, std::move(message)).first->second;
}

Diagnostic FindingList::describe(std::size_t i) {
  const Finding& f = findings_[i];
  Diagnostic d;
  d.line = f.line;
  switch (f.kind) {
    case Kind::kLfLineEnds:
      d.severity = Severity::kError;
      d.check = checks::kLfLineEnds;
      d.message =
          "the lines end in LF alone, without CR: every program of the suite "
          "reads " +
          length(f.count, areaSize_) + " characters with " +
          std::to_string(f.word) + (f.word == 1 ? " LF" : " LFs") +
          " in them as this one record";
      break;
    case Kind::kLongLine:
      d.check = checks::kLongLine;
      // The messages spell out 2048 and 1040, so a change of a program's area has to be made in
      // them too.
      if (f.count > kReorganizerArea) {
        d.severity = Severity::kError;
        d.message = "the line is " + length(f.count, areaSize_) +
                    " characters long: ZIMAREOR, ZIMPREOR and ZIMREEXE cut "
                    "it to 2048, ZIMXREXE and ZIMPPATH to 1040";
      } else {
        d.severity = Severity::kWarning;
        d.message = "the line is " + std::to_string(f.count) +
                    " characters long: ZIMXREXE and ZIMPPATH cut it to 1040";
      }
      break;
    case Kind::kUnknownTag:
      d.severity = Severity::kWarning;
      d.check = checks::kUnknownTag;
      d.message = tagMessage(f.word);
      break;
    case Kind::kMovedItem:
    // Here f.count is the line of the definition, not a length.
    case Kind::kMovedIfBegun: {
      const Name name(bytesOf(f.word));
      d.severity = Severity::kWarning;
      d.check = checks::kMovedItem;
      d.message = "data item " + quoted(name) + " (line " +
                  std::to_string(f.count) +
                  ") is defined after the PRO part has begun: ZIMREEXE moves "
                  "it up to the data items and writes \"ADDADI? yes\" in "
                  "place of this record";
      d.names = {name};
      break;
    }
  }
  return d;
}

void FindingList::takeFrom(const FindingList& part, bool proPartBegun) {
  // A copy, because the kind may change while the part stays as it is.
  for (Finding f : part.findings_) {
    if (f.kind == Kind::kMovedIfBegun) {
      if (!proPartBegun) continue;
      f.kind = Kind::kMovedItem;
    } else if (f.kind == Kind::kLfLineEnds) {
      // The first one taken wins, so parts have to be taken in file order.
      if (lfHeld_) continue;
      lfHeld_ = true;
    }
    add(f);
  }
}

void FindingList::clear() {
  findings_.clear();
  // clear() alone would keep the capacity; this asks for the memory back, which reset() does not.
  findings_.shrink_to_fit();
  tagMessages_.clear();
}

}  // namespace zim::check
