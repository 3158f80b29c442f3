// SPDX-License-Identifier: MIT
// ProChecks: the checks of the PRO part. They run the reorganizer's own
// phases (Reorganization) on what the file's PRO part holds and report:
//
//   errors, where ZIMAREOR and ZIMPREOR would end early: a PRO with more
//   than 100 unique destinations (exit code 16), an initial PRO or a
//   destination that names no PRO, a numbering walk that cannot climb back
//   from an initial PRO, a sequence number that overflows (exit code 64);
//
//   warnings, where they would change the file: every PRO header they
//   delete as an orphan, PRO headers that come twice, and every record
//   that makes a second reorganization of the reorganized file end with
//   "READ ERROR" (a destination or initial PRO naming a deleted PRO), for
//   each of the two orders the reorganizers write.
//
// After run() the outcome is kept for the PRO graph.

#ifndef CHECK_PRO_CHECKS_H_
#define CHECK_PRO_CHECKS_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/diagnostic.h"
#include "check/pro_part.h"
#include "common/platform.h"

namespace zim::check {

class Reorganization;

class ProChecks {
 public:
  // The two orders in which the reorganizers write the PRO groups.
  enum Variant : unsigned { kByName = 1, kByWalk = 2 };

  ProChecks(Platform& platform, const ProPart& part)
      : platform_(platform), part_(part) {}

  void run(DiagnosticSink& sink);

  // Whether the numbering walk was done, so that sequence numbers and
  // orphans are known.
  bool numbered() const { return numbered_; }
  // The sequence number of a PRO after the walk; 0 for an orphan.
  std::uint32_t sequenceNo(const Name& name) const;
  // Names that destinations or initial PROs give and no header has.
  bool isMissing(const Name& name) const { return missing_.count(name) > 0; }

 private:
  // The reorganizer's run on the file; false when it would end early.
  bool firstRun(DiagnosticSink& sink);
  void reportWalkEnd(DiagnosticSink& sink, const std::string_view text,
                     const Name& pro);
  void reportOrphans(DiagnosticSink& sink);
  void checkSecondRun(DiagnosticSink& sink);
  // A record that makes a second reorganization end early after the
  // first wrote the groups in `variant`'s order.
  struct VariantFinding {
    std::uint32_t line;
    std::string text;  // for the names of the programs
    std::vector<Name> names;
    Variant variant;
  };
  using GroupsOf = std::map<Name, std::vector<std::size_t>>;
  // The second run after `variant`, on `second`, which is new; it only
  // reads what the first run left, so the two may run at once.
  std::vector<VariantFinding> secondRun(
      Variant variant, const GroupsOf& groupsOf,
      const std::vector<std::vector<std::size_t>>& initialsOf,
      Reorganization& second) const;
  std::uint32_t lineOfPro(const Name& name) const;

  Platform& platform_;
  const ProPart& part_;
  bool numbered_ = false;
  std::unordered_map<Name, std::uint32_t, NameHash> sequence_;
  std::unordered_set<Name, NameHash> missing_;
};

}  // namespace zim::check

#endif  // CHECK_PRO_CHECKS_H_
