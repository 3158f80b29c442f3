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
#include <string>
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
  // What the second run's load reads, in the order of the reorganized
  // file, told to `visit` (see pro_checks.cc).
  template <typename Visit>
  void readSecond(const std::vector<std::int32_t>& kept, Visit& visit) const;
  // The second run after `variant`, whose kept PROs are the first groups
  // `kept`, in the variant's order.
  std::vector<VariantFinding> secondRun(
      Variant variant, const std::vector<std::int32_t>& kept) const;
  // Whether the PRO of the first group `pro` (-1 for none) keeps its
  // group in `variant`'s reorganization.
  bool keeps(Variant variant, std::int32_t pro) const;
  std::uint32_t lineOfPro(const Name& name) const;

  Platform& platform_;
  const ProPart& part_;
  bool numbered_ = false;
  // The sequence number of each PRO, at its first group.
  std::vector<std::uint32_t> sequence_;
  // The groups of one name after the first, in file order: the next one
  // of each group's name, or -1.
  std::vector<std::int32_t> nextOfName_;
  // The initial PROs that stand in each group.
  std::vector<std::vector<std::size_t>> initialsOf_;
};

}  // namespace zim::check

#endif  // CHECK_PRO_CHECKS_H_
