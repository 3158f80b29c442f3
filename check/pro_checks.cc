// SPDX-License-Identifier: MIT
#include "check/pro_checks.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>

#include "check/reorganization.h"
#include "common/byte_words.h"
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
  const std::int32_t group = part_.firstGroup(name);
  return group < 0 || sequence_.empty()
             ? 0
             : sequence_[static_cast<std::size_t>(group)];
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
  // The store holds one entry for each name that a header gives, so a
  // name is a PRO of it when it has a group.
  for (const InitialRecord& initial : part_.initials()) {
    if (initial.pro >= 0) continue;
    failed = true;
    sink.report(make(initial.line, Severity::kError, checks::kMissingInitialPro,
                     "initial PRO " + quoted(initial.name) +
                         " names no PRO: " + std::string(kBothReorganizers) +
                         " " + std::string(kReadErrorEnd),
                     {initial.name}));
  }
  for (const ProGroup& group : groups) {
    if (!group.first) continue;
    for (const Destination& d : group.destinations) {
      if (d.name == group.name || d.pro >= 0) continue;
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
  sequence_.assign(groups.size(), 0);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].first) sequence_[g] = first.sequenceNo(groups[g].name);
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
    const std::uint32_t number =
        sequence_[static_cast<std::size_t>(group.firstOfName)];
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
  std::string_view check;
  std::string text;  // for forPrograms
  std::vector<Name> names;
  unsigned variants = 0;
};

}  // namespace

bool ProChecks::keeps(Variant variant, std::int32_t pro) const {
  if (pro < 0 || sequence_[static_cast<std::size_t>(pro)] == 0) return false;
  return !(variant == kByName &&
           part_.groups()[static_cast<std::size_t>(pro)].name == kOrphanKeyName);
}

// The second run's load reads, in the order of the reorganized file: the
// initial PROs before the first header; each kept PRO, once for each group
// of its name, with the destinations and initial PROs of that group (the
// destinations of a trailer left out); then the destinations of every
// trailer, which count for the PRO read last; then the initial PROs of the
// trailers. `visit` is told each of them:
//   pro(group)                 the header of `group`: the first group of a
//                              kept PRO, or a later one of its name
//   destination(d, owner)      a destination that the entry of `owner`
//                              holds, or any with `owner` null
//   initial(i)                 the initial PRO part_.initials()[i]
template <typename Visit>
void ProChecks::readSecond(const std::vector<std::int32_t>& kept,
                           Visit& visit) const {
  const auto& groups = part_.groups();
  const auto& initials = part_.initials();
  for (std::size_t i = 0; i < initials.size(); ++i) {
    if (initials[i].place == Place::kLeading) visit.initial(i);
  }
  bool lastStored = false;
  const Name* last = nullptr;
  for (const std::int32_t first : kept) {
    const Name& name = groups[static_cast<std::size_t>(first)].name;
    for (std::int32_t g = first; g >= 0;
         g = nextOfName_[static_cast<std::size_t>(g)]) {
      const ProGroup& group = groups[static_cast<std::size_t>(g)];
      visit.pro(group);
      lastStored = group.first;
      last = &name;
      for (const Destination& d : group.destinations) {
        if (d.inTrailer) continue;
        visit.destination(d, group.first && d.name != name ? &name : nullptr);
      }
      for (std::size_t i : initialsOf_[static_cast<std::size_t>(g)]) {
        visit.initial(i);
      }
    }
  }
  auto trailerDestination = [&](const Destination& d) {
    visit.destination(d, lastStored && last != nullptr && d.name != *last
                             ? last
                             : nullptr);
  };
  for (const Destination& d : part_.leadingDestinations()) {
    trailerDestination(d);
  }
  for (const ProGroup& group : groups) {
    for (const Destination& d : group.destinations) {
      if (d.inTrailer) trailerDestination(d);
    }
  }
  for (std::size_t i = 0; i < initials.size(); ++i) {
    if (initials[i].place == Place::kTrailer) visit.initial(i);
  }
}

namespace {

// The second run's load, without its store: whether an entry meets the
// limit of 100 unique destinations, and the names that its destination
// check looks up.
struct SecondLoad {
  CollectedEntry collected;
  const ProGroup* group = nullptr;  // whose header was read last
  // The first destination that an entry cannot hold, the group whose
  // header began that entry, and every unique name the entry would get.
  const Destination* limit = nullptr;
  const ProGroup* limitGroup = nullptr;
  std::unordered_set<Name, NameHash> limitNames;

  std::vector<std::size_t> initials;
  std::vector<std::pair<const Destination*, const Name*>> looked;

  void pro(const ProGroup& header) {
    collected.start(header.name);
    group = &header;
  }
  void destination(const Destination& d, const Name* owner) {
    if (owner != nullptr) looked.emplace_back(&d, owner);
    if (limit != nullptr) {
      if (group == limitGroup && d.name != group->name) {
        limitNames.insert(d.name);
      }
      return;
    }
    if (collected.add(d.name) != ProEntry::AddResult::kFull) return;
    limit = &d;
    limitGroup = group;
    const ProEntry& entry = collected.entry();
    for (int slot = 1; slot <= entry.destCount(); ++slot) {
      limitNames.insert(entry.destination(slot));
    }
    limitNames.insert(d.name);
  }
  void initial(std::size_t i) { initials.push_back(i); }
};

// The second run's load on its store.
struct StoreLoad {
  Reorganization& store;
  void pro(const ProGroup& header) { store.startPro(header.name); }
  void destination(const Destination& d, const Name*) {
    store.addDestination(d.name);
  }
  void initial(std::size_t) {}
};

}  // namespace

std::vector<ProChecks::VariantFinding> ProChecks::secondRun(
    Variant variant, const std::vector<std::int32_t>& kept) const {
  std::vector<VariantFinding> out;
  auto found = [&](std::uint32_t line, std::string text,
                   std::vector<Name> names,
                   std::string_view check =
                       checks::kDanglingAfterReorganization) {
    out.push_back({line, check, std::move(text), std::move(names), variant});
  };
  SecondLoad loaded;
  readSecond(kept, loaded);
  // The load ends the run before any name is looked up. Only the entry of
  // the PRO written last can hold more than in the first run: the
  // destinations of every trailer count for it.
  if (loaded.limit != nullptr) {
    const Name& pro = loaded.limitGroup->name;
    found(loaded.limitGroup->line,
          "in the order that {P} write{s}, the load of a second "
          "reorganization gives PRO " +
              quoted(pro) + " " +
              std::to_string(loaded.limitNames.size()) +
              " unique destinations, the 101st at line " +
              std::to_string(loaded.limit->line) +
              " (the destinations of every trailer count for the PRO "
              "written last): it ends with \"MAX UNIQ. DESTINATIONS GT 100 "
              "FOR\" and its name (exit code 16)",
          {pro}, checks::kTooManyDestinationsAfterReorganization);
    return out;
  }
  // A second run without an initial PRO looks no name up and numbers
  // nothing: it meets no READ ERROR.
  if (loaded.initials.empty()) return out;

  // The store of the second run holds an entry for each kept PRO: a
  // name is a PRO of it when it is kept. The store is made only for a
  // walk.
  bool lookupFailed = false;
  const std::string consequence =
      " as an orphan and keep{s} this record: a second reorganization of "
      "{their} output by the same program " +
      std::string(kReadErrorEnds);
  for (std::size_t i : loaded.initials) {
    const InitialRecord& initial = part_.initials()[i];
    if (keeps(variant, initial.pro)) continue;
    lookupFailed = true;
    found(initial.line,
          "initial PRO " + quoted(initial.name) +
              " names a PRO that {P} "
              "delete{s}" +
              consequence,
          {initial.name});
  }
  for (const auto& [d, owner] : loaded.looked) {
    if (keeps(variant, d->pro)) continue;
    lookupFailed = true;
    found(d->line,
          "destination " + quoted(d->name) +
              (d->inTrailer ? " in a trailer, read for PRO " + quoted(*owner) +
                                  " by a second run,"
                            : "") +
              " names a PRO that {P} delete{s}" + consequence,
          {d->name, *owner});
  }
  if (lookupFailed) return out;

  Reorganization second(platform_);
  StoreLoad load{second};
  readSecond(kept, load);
  for (std::size_t i : loaded.initials) {
    second.addInitial(part_.initials()[i].name);
  }
  second.endLoad();
  reorg::WalkEnd end = second.walk();
  if (end.done()) return out;
  const Name pro = end.pro;
  std::uint32_t line = lineOfPro(pro);
  for (std::size_t i : loaded.initials) {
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
        {pro});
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
  nextOfName_.assign(groups.size(), -1);
  std::vector<std::int32_t> lastOfName(groups.size(), -1);
  std::vector<std::int32_t> numbered;  // first groups with a number
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto first = static_cast<std::size_t>(groups[g].firstOfName);
    if (groups[g].first) {
      if (sequence_[g] != 0) numbered.push_back(static_cast<std::int32_t>(g));
    } else {
      nextOfName_[static_cast<std::size_t>(lastOfName[first])] =
          static_cast<std::int32_t>(g);
    }
    lastOfName[first] = static_cast<std::int32_t>(g);
  }
  initialsOf_.assign(groups.size(), {});
  for (std::size_t i = 0; i < part_.initials().size(); ++i) {
    const InitialRecord& initial = part_.initials()[i];
    if (initial.place == Place::kGroup) {
      initialsOf_[static_cast<std::size_t>(initial.group)].push_back(i);
    }
  }

  // The kept PROs in the order each variant writes them: by name (as
  // bytes), or by sequence number, which the walk gives once.
  auto nameKey = [&](std::int32_t g) {
    return loadBigEndian(groups[static_cast<std::size_t>(g)].name.data());
  };
  std::vector<std::int32_t> byName;
  for (std::int32_t g : numbered) {
    if (groups[static_cast<std::size_t>(g)].name != kOrphanKeyName) {
      byName.push_back(g);
    }
  }
  std::sort(byName.begin(), byName.end(),
            [&](std::int32_t a, std::int32_t b) { return nameKey(a) < nameKey(b); });
  std::vector<std::int32_t> byWalk = numbered;
  std::sort(byWalk.begin(), byWalk.end(), [&](std::int32_t a, std::int32_t b) {
    return sequence_[static_cast<std::size_t>(a)] <
           sequence_[static_cast<std::size_t>(b)];
  });

  // One store at a time: each run's is gone before the next is made.
  std::vector<VariantFinding> foundByName = secondRun(kByName, byName);
  std::vector<VariantFinding> foundByWalk = secondRun(kByWalk, byWalk);

  std::map<std::pair<std::uint32_t, std::string>, SecondRunFinding> findings;
  for (auto* list : {&foundByName, &foundByWalk}) {
    for (VariantFinding& v : *list) {
      SecondRunFinding& f = findings[{v.line, v.text}];
      f.check = v.check;
      f.text = std::move(v.text);
      f.names = std::move(v.names);
      f.variants |= v.variant;
    }
  }

  for (auto& [key, f] : findings) {
    sink.report(make(key.first, Severity::kWarning, f.check,
                     forPrograms(f.text, f.variants), std::move(f.names)));
  }
}

}  // namespace zim::check
