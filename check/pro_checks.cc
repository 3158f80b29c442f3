// SPDX-License-Identifier: MIT
#include "check/pro_checks.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>
#include <string>
#include <utility>

#include "check/reorganization.h"
#include "reorg/fatal_error.h"

namespace zim::check {

namespace {

using reorg::ProEntry;

constexpr std::string_view kBothReorganizers = "ZIMAREOR and ZIMPREOR";
constexpr std::string_view kReadErrorEnd =
    "end with \"FATAL ERROR READ ERROR\" (exit code 64)";
constexpr std::string_view kReadErrorEnds =
    "ends with \"FATAL ERROR READ ERROR\" (exit code 64)";

// ZIMAREOR keys a PRO group by its name, and the key of an orphan is this
// name: a PRO so named is deleted by ZIMAREOR even when it is numbered.
constexpr Name kOrphanKeyName{"0"};

Diagnostic make(std::uint32_t line, Severity severity, std::string_view check,
                std::string message, std::vector<Name> names) {
  Diagnostic d;
  d.line = line;
  d.severity = severity;
  d.check = check;
  d.message = std::move(message);
  d.names = std::move(names);
  return d;
}

std::string plural(std::uint32_t count, std::string_view one,
                   std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

using Variant = ProChecks::Variant;
constexpr Variant kByName = ProChecks::kByName;
constexpr Variant kByWalk = ProChecks::kByWalk;

// A message of the second run for the programs `variants`: "{P}" stands
// for their names, "{s}" for the verb's ending and "{their}" for the
// pronoun, which depend on how many they are.
std::string forPrograms(std::string_view text, unsigned variants);

std::string_view programsOf(unsigned variants) {
  switch (variants) {
    case kByName:
      return "ZIMAREOR";
    case kByWalk:
      return "ZIMPREOR";
    default:
      return kBothReorganizers;
  }
}

std::string forPrograms(std::string_view text, unsigned variants) {
  const bool one = variants != (kByName | kByWalk);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 3) == "{P}") {
      out += programsOf(variants);
      i += 3;
    } else if (text.substr(i, 3) == "{s}") {
      if (one) out += 's';
      i += 3;
    } else if (text.substr(i, 7) == "{their}") {
      out += one ? "its" : "their";
      i += 7;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

std::uint32_t ProChecks::sequenceNo(const Name& name) const {
  auto at = sequence_.find(name);
  return at == sequence_.end() ? 0 : at->second;
}

std::uint32_t ProChecks::lineOfPro(const Name& name) const {
  const std::int32_t group = part_.firstGroup(name);
  return group < 0 ? 0 : part_.groups()[static_cast<std::size_t>(group)].line;
}

void ProChecks::run(DiagnosticSink& sink) {
  if (!firstRun(sink)) return;
  reportOrphans(sink);
  // The first run's store is gone by now: one store at a time.
  checkSecondRun(sink);
}

bool ProChecks::firstRun(DiagnosticSink& sink) {
  Reorganization first(platform_);
  const auto& groups = part_.groups();

  // The load pass: every header, with its destinations in record order;
  // a header whose name came before loses its entry.
  bool failed = false;
  for (const ProGroup& group : groups) {
    first.startPro(group.name);
    std::uint32_t limitLine = 0;
    for (const Destination& d : group.destinations) {
      if (first.addDestination(d.name) == ProEntry::AddResult::kFull &&
          limitLine == 0) {
        limitLine = d.line;
      }
    }
    if (limitLine != 0) {
      failed = true;
      std::unordered_set<Name, NameHash> unique;
      for (const Destination& d : group.destinations) {
        if (d.name != group.name) unique.insert(d.name);
      }
      sink.report(make(
          group.line, Severity::kError, checks::kTooManyDestinations,
          "PRO " + quoted(group.name) + " has " +
              std::to_string(unique.size()) +
              " unique destinations, the 101st at line " +
              std::to_string(limitLine) + ": " +
              std::string(kBothReorganizers) +
              " hold 100 and end with \"MAX UNIQ. DESTINATIONS GT 100 FOR\" "
              "and its name (exit code 16)",
          {group.name}));
    }
    if (!group.first) {
      sink.report(
          make(group.line, Severity::kWarning, checks::kDuplicatePro,
               "PRO " + quoted(group.name) + " has a header at line " +
                   std::to_string(lineOfPro(group.name)) +
                   " already: " + std::string(kBothReorganizers) +
                   " read the destinations of the first header only and write "
                   "the two groups as one",
               {group.name}));
    }
  }
  for (const InitialRecord& initial : part_.initials()) {
    first.addInitial(initial.name);
  }
  first.endLoad();

  // The destination check looks up every initial PRO, and, when there is
  // one, every destination of every stored PRO.
  for (const InitialRecord& initial : part_.initials()) {
    if (first.isPro(initial.name)) continue;
    failed = true;
    missing_.insert(initial.name);
    sink.report(make(initial.line, Severity::kError, checks::kMissingInitialPro,
                     "initial PRO " + quoted(initial.name) +
                         " names no PRO: " + std::string(kBothReorganizers) +
                         " " + std::string(kReadErrorEnd),
                     {initial.name}));
  }
  for (const ProGroup& group : groups) {
    if (!group.first) continue;
    for (const Destination& d : group.destinations) {
      if (d.name == group.name || first.isPro(d.name)) continue;
      missing_.insert(d.name);
      // Without an initial PRO nothing is looked up: every PRO is an
      // orphan and is deleted.
      if (!first.hasInitials()) continue;
      failed = true;
      sink.report(make(d.line, Severity::kError, checks::kDanglingDestination,
                       "destination " + quoted(d.name) + " of PRO " +
                           quoted(group.name) +
                           " names no PRO: " + std::string(kBothReorganizers) +
                           " " + std::string(kReadErrorEnd),
                       {d.name, group.name}));
    }
  }
  if (failed) return false;

  reorg::WalkEnd end = first.walk();
  if (!end.done()) {
    reportWalkEnd(sink, end.errorText, end.pro);
    return false;
  }
  numbered_ = true;
  for (const ProGroup& group : groups) {
    if (group.first) sequence_[group.name] = first.sequenceNo(group.name);
  }
  return true;
}

void ProChecks::reportWalkEnd(DiagnosticSink& sink, std::string_view text,
                              const Name& pro) {
  if (text == reorg::kSequenceOverflow) {
    sink.report(make(
        lineOfPro(pro), Severity::kError, checks::kSequenceOverflow,
        "the numbering walk reaches PRO " + quoted(pro) +
            " with no 5-digit sequence number left that is not given "
            "already: " +
            std::string(kBothReorganizers) +
            " end with \"FATAL ERROR SEQUENCE NO OVERFLOW\" (exit code 64)",
        {pro}));
    return;
  }
  // The walk climbs by the parentName of each PRO, and an initial PRO's is
  // the "*INIT*" marker, which is no PRO.
  for (const InitialRecord& initial : part_.initials()) {
    if (initial.name != pro) continue;
    sink.report(make(
        initial.line, Severity::kError, checks::kInitialProReached,
        "the numbering walk reaches initial PRO " + quoted(pro) +
            " as a destination before its own walk is done, and cannot "
            "climb back from it: " +
            std::string(kBothReorganizers) + " " + std::string(kReadErrorEnd),
        {pro}));
    return;
  }
  sink.report(make(lineOfPro(pro), Severity::kError, checks::kInitialProReached,
                   "the numbering walk cannot climb back from PRO " +
                       quoted(pro) + ": " + std::string(kBothReorganizers) +
                       " " + std::string(kReadErrorEnd),
                   {pro}));
}

void ProChecks::reportOrphans(DiagnosticSink& sink) {
  for (const ProGroup& group : part_.groups()) {
    const std::uint32_t number = sequenceNo(group.name);
    const std::string records =
        plural(group.records, "record", "records") +
        (group.records == 1
             ? " (line " + std::to_string(group.line) + ")"
             : " (lines " + std::to_string(group.line) + " to " +
                   std::to_string(group.line + group.records - 1) + ")");
    if (number == 0) {
      sink.report(make(group.line, Severity::kWarning, checks::kOrphan,
                       "PRO " + quoted(group.name) +
                           " gets no sequence number (no initial PRO leads "
                           "to it, or it has no destination): " +
                           std::string(kBothReorganizers) +
                           " delete it as an orphan with its " + records,
                       {group.name}));
    } else if (group.name == kOrphanKeyName) {
      sink.report(make(group.line, Severity::kWarning, checks::kOrphan,
                       "PRO " + quoted(group.name) +
                           " has the name that is ZIMAREOR's orphan key: "
                           "ZIMAREOR deletes it as an orphan with its " +
                           records + ", ZIMPREOR keeps it",
                       {group.name}));
    }
  }
}

namespace {

// A record that makes a second reorganization of the reorganized file end
// with "READ ERROR", and the orders of the first reorganization after
// which it does.
struct SecondRunFinding {
  std::string text;  // for forPrograms
  std::vector<Name> names;
  unsigned variants = 0;
};

}  // namespace

std::vector<ProChecks::VariantFinding> ProChecks::secondRun(
    Variant variant, const GroupsOf& groupsOf,
    const std::vector<std::vector<std::size_t>>& initialsOf,
    Reorganization& second) const {
  const auto& groups = part_.groups();
  std::vector<VariantFinding> out;
  auto found = [&](std::uint32_t line, std::string text,
                   std::vector<Name> names, Variant v) {
    out.push_back({line, std::move(text), std::move(names), v});
  };
  // The kept PROs in the variant's order, each with its sequence number.
  std::vector<std::pair<std::uint32_t, Name>> numbered;
  for (const auto& [name, list] : groupsOf) {
    const std::uint32_t number = sequenceNo(name);
    if (number == 0) continue;
    if (variant == kByName && name == kOrphanKeyName) continue;
    numbered.emplace_back(number, name);
  }
  if (variant == kByWalk) {
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) {
                       return a.first < b.first;
                     });
  }
  std::vector<Name> kept;
  kept.reserve(numbered.size());
  for (const auto& [number, name] : numbered) kept.push_back(name);

  // A second run without an initial PRO looks no name up and numbers
  // nothing: it meets no READ ERROR, and its load need not be made.
  std::size_t initialCount = 0;
  for (const InitialRecord& initial : part_.initials()) {
    if (initial.place != Place::kGroup) ++initialCount;
  }
  for (const Name& name : kept) {
    for (std::size_t g : groupsOf.at(name)) initialCount += initialsOf[g].size();
  }
  if (initialCount == 0) return out;

  // Initial PROs in the order of the reorganized file, with the record
  // each comes from.
  std::vector<std::size_t> initialOrder;
  for (std::size_t i = 0; i < part_.initials().size(); ++i) {
    if (part_.initials()[i].place == Place::kLeading)
      initialOrder.push_back(i);
  }
  // Destinations that a stored entry of the second run holds, with the
  // PRO they count for there.
  std::vector<std::pair<const Destination*, Name>> looked;
  bool lastStored = false;
  Name last{};
  for (const Name& name : kept) {
    for (std::size_t g : groupsOf.at(name)) {
      const ProGroup& group = groups[g];
      second.startPro(name);
      lastStored = group.first;
      last = name;
      for (const Destination& d : group.destinations) {
        if (d.inTrailer) continue;
        second.addDestination(d.name);
        if (group.first && d.name != name) looked.emplace_back(&d, name);
      }
      for (std::size_t i : initialsOf[g]) initialOrder.push_back(i);
    }
  }
  auto trailerDestination = [&](const Destination& d) {
    second.addDestination(d.name);
    if (lastStored && d.name != last) looked.emplace_back(&d, last);
  };
  for (const Destination& d : part_.leadingDestinations()) {
    trailerDestination(d);
  }
  for (const ProGroup& group : groups) {
    for (const Destination& d : group.destinations) {
      if (d.inTrailer) trailerDestination(d);
    }
  }
  for (std::size_t i = 0; i < part_.initials().size(); ++i) {
    if (part_.initials()[i].place == Place::kTrailer)
      initialOrder.push_back(i);
  }
  for (std::size_t i : initialOrder) {
    second.addInitial(part_.initials()[i].name);
  }
  second.endLoad();
  if (!second.hasInitials()) return out;

  bool lookupFailed = false;
  const std::string consequence =
      " as an orphan and keep{s} this record: a second reorganization of "
      "{their} output by the same program " +
      std::string(kReadErrorEnds);
  for (std::size_t i : initialOrder) {
    const InitialRecord& initial = part_.initials()[i];
    if (second.isPro(initial.name)) continue;
    lookupFailed = true;
    found(initial.line,
          "initial PRO " + quoted(initial.name) +
              " names a PRO that {P} "
              "delete{s}" +
              consequence,
          {initial.name}, variant);
  }
  for (const auto& [d, owner] : looked) {
    if (second.isPro(d->name)) continue;
    lookupFailed = true;
    found(d->line,
          "destination " + quoted(d->name) +
              (d->inTrailer ? " in a trailer, read for PRO " + quoted(owner) +
                                  " by a second run,"
                            : "") +
              " names a PRO that {P} delete{s}" + consequence,
          {d->name, owner}, variant);
  }
  if (lookupFailed) return out;
  reorg::WalkEnd end = second.walk();
  if (end.done()) return out;
  const Name pro = end.pro;
  std::uint32_t line = lineOfPro(pro);
  for (std::size_t i : initialOrder) {
    if (part_.initials()[i].name == pro) {
      line = part_.initials()[i].line;
      break;
    }
  }
  found(line,
        "in the order that {P} write{s}, the numbering walk of a second "
        "reorganization reaches PRO " +
            quoted(pro) +
            (end.errorText == reorg::kSequenceOverflow
                 ? " with no sequence number left: it ends with \"FATAL "
                   "ERROR SEQUENCE NO OVERFLOW\" (exit code 64)"
                 : " and cannot climb back from it: it " +
                       std::string(kReadErrorEnds)),
        {pro}, variant);
  return out;
}

// The reorganized file, read by a second run: first the records before
// the first PRO header, then the groups of the PROs that keep a number, in
// the variant's order (groups of one name together, in input order), then
// every trailer in input order. Its load therefore sees each kept PRO with
// the destinations of its group before any trailer start, the last PRO of
// the order with every destination of the trailers too, and the initial
// PROs in that order.
void ProChecks::checkSecondRun(DiagnosticSink& sink) {
  const auto& groups = part_.groups();
  GroupsOf groupsOf;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    groupsOf[groups[g].name].push_back(g);
  }
  std::vector<std::vector<std::size_t>> initialsOf(groups.size());
  for (std::size_t i = 0; i < part_.initials().size(); ++i) {
    const InitialRecord& initial = part_.initials()[i];
    if (initial.place == Place::kGroup) {
      initialsOf[static_cast<std::size_t>(initial.group)].push_back(i);
    }
  }

  // The two runs are worked out at once, each on a store of its own; the
  // runs are made here, since making one sets up the process.
  Reorganization byName(platform_);
  Reorganization byWalk(platform_);
  std::vector<VariantFinding> foundByName;
  std::vector<VariantFinding> foundByWalk;
  std::thread other;
  // A thread pays only for a large PRO part.
  constexpr std::size_t kGroupsForThread = 1000;
  try {
    if (groups.size() >= kGroupsForThread) {
      other = std::thread([&] {
        foundByWalk = secondRun(kByWalk, groupsOf, initialsOf, byWalk);
      });
    }
  } catch (const std::system_error&) {
    // No thread to be had: one run after the other.
  }
  foundByName = secondRun(kByName, groupsOf, initialsOf, byName);
  if (other.joinable()) {
    other.join();
  } else {
    foundByWalk = secondRun(kByWalk, groupsOf, initialsOf, byWalk);
  }

  std::map<std::pair<std::uint32_t, std::string>, SecondRunFinding> findings;
  for (auto* list : {&foundByName, &foundByWalk}) {
    for (VariantFinding& v : *list) {
      SecondRunFinding& f = findings[{v.line, v.text}];
      f.text = std::move(v.text);
      f.names = std::move(v.names);
      f.variants |= v.variant;
    }
  }

  for (auto& [key, f] : findings) {
    sink.report(make(key.first, Severity::kWarning,
                     checks::kDanglingAfterReorganization,
                     forPrograms(f.text, f.variants), std::move(f.names)));
  }
}

}  // namespace zim::check
