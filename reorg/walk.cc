// SPDX-License-Identifier: MIT

#include "reorg/walk.h"

#include <bitset>
#include <cstdint>

#include "reorg/fatal_error.h"
#include "reorg/progress.h"

namespace zim::reorg {

namespace {

// Where a phase stopped on `name`.
WalkEnd stopped(std::string_view errorText, const Name& name) {
  return {errorText, name};
}

// The destination check of one PRO: every destination of `copy` is looked
// up (a missing one stops the check), then the PRO is marked checked,
// which also sets the position for reading next just after it.
WalkEnd checkOne(ProStore& store, const ProEntry& copy, ProEntry& entry) {
  for (int slot = 1; slot <= copy.destCount(); ++slot) {
    if (!store.hasEntry(copy.destination(slot), entry)) {
      return stopped(kReadError, copy.destination(slot));
    }
  }
  store.readEntry(copy.proName(), entry);
  entry.markDestsChecked();
  store.rewriteEntry(entry);
  return {};
}

// Ends the run on a phase that stopped.
void endOn(Run& run, const WalkEnd& end) {
  if (!end.done()) fatalError(run, end.errorText);
}

}  // namespace

void checkDestinations(Run& run, ProStore& store,
                       const InitialProTable& initialPros) {
  endOn(run, tryCheckDestinations(run, store, initialPros));
}

WalkEnd tryCheckDestinations(Run& run, ProStore& store,
                             const InitialProTable& initialPros) {
  ProEntry entry;
  ProEntry copy;
  // Entries whose destsChecked is "Y". Once all are, a scan can find
  // nothing more, so it is not run.
  std::uint32_t checked = 0;
  for (std::size_t k = 0; k < initialPros.count(); ++k) {
    if (!store.findEntry(initialPros.name(k), entry)) {
      return stopped(kReadError, initialPros.name(k));
    }
    if (!entry.destsChecked()) ++checked;
    entry.setParentName(kInitialMarker);
    entry.markDestsChecked();
    copy = entry;
    store.rewriteEntry(entry);
    if (WalkEnd end = checkOne(store, copy, entry); !end.done()) return end;
    bool changed = true;  // the ChangedFlag
    while (checked < store.size()) {
      if (!store.readNext(entry)) {
        if (!changed) break;
        store.close();
        store.openForUpdate();
        changed = false;
        continue;
      }
      if (entry.destsChecked()) continue;
      showNamedLine(run.console(), "\x1b[1A  FINDING CHILDREN OF ",
                    entry.proName(), 0);
      copy = entry;
      if (WalkEnd end = checkOne(store, copy, entry); !end.done()) return end;
      ++checked;
      changed = true;
    }
  }
  return {};
}

namespace {

// Hands out the sequence numbers of the walk, shared by the ordinary PROs
// (the counter) and the "ERROR" PROs (90000 plus the counter). A number is
// kept to 5 digits; one that comes out as "00000" would mark a numbered PRO
// as an orphan, and one given twice would merge two PRO groups, so either
// stops the walk.
class Numbering {
 public:
  explicit Numbering(Run& run) : run_(run) {}

  // Numbers `entry`, showing the "FINDING PARENT CHAIN FOR" line first;
  // `base` is 0 for an ordinary PRO and 90000 for an "ERROR" PRO. False
  // when the number overflows.
  [[nodiscard]] bool number(ProEntry& entry, std::uint32_t base) {
    ++counter_;
    showNamedLine(run_.console(), "\x1b[1A  FINDING PARENT CHAIN FOR ",
                  entry.proName(), 9);
    auto number = static_cast<std::uint32_t>(
        (std::uint64_t{base} + counter_) % kNumbers);
    if (number == 0 || given_[number]) return false;
    given_[number] = true;
    entry.setSequenceNo(number);
    return true;
  }

 private:
  static constexpr std::uint32_t kNumbers = 100000;

  Run& run_;
  std::uint32_t counter_ = 0;  // the NumberingCounter
  std::bitset<kNumbers> given_;  // 12.5 KB, on the walk's stack
};

constexpr std::uint32_t kErrorBase = 90000;

bool isErrorPro(const Name& name) { return name.view().substr(0, 5) == "ERROR"; }

}  // namespace

void numberTree(Run& run, ProStore& store,
                const InitialProTable& initialPros) {
  endOn(run, tryNumberTree(run, store, initialPros));
}

WalkEnd tryNumberTree(Run& run, ProStore& store,
                      const InitialProTable& initialPros) {
  Numbering numbering(run);
  ProEntry current;
  for (std::size_t r = 0; r < initialPros.count(); ++r) {
    const Name root = initialPros.name(r);
    store.readEntry(root, current);
    // Climbs since the walk last took a destination. A path back to the
    // initial PRO is shorter than the number of PROs; a longer climb goes
    // round a circle.
    std::uint32_t climbs = 0;
    for (;;) {
      if (current.nextDest() < current.destCount()) {
        climbs = 0;
        current.markWalkEntered();
        current.setNextDest(current.nextDest() + 1);
        if (!current.isNumbered() && !numbering.number(current, 0)) {
          return stopped(kSequenceOverflow, current.proName());
        }
        store.rewriteEntry(current);
        const Name saved = current.proName();
        store.readEntry(current.destination(current.nextDest()), current);
        ProEntry& child = current;
        if (!child.isNumbered() && isErrorPro(child.proName())) {
          if (!numbering.number(child, kErrorBase)) {
            return stopped(kSequenceOverflow, child.proName());
          }
          store.rewriteEntry(child);
        }
        if (child.parentName().isBlank()) child.setParentName(saved);
        if (child.walkEntered()) store.readEntry(saved, current);
        continue;
      }
      if (current.proName() == root) break;
      // The marker of an initial PRO is no PRO, whatever the store holds.
      if (current.parentName() == kInitialMarker || ++climbs > store.size()) {
        return stopped(kReadError, current.proName());
      }
      store.readEntry(current.parentName(), current);
    }
  }
  return {};
}

}  // namespace zim::reorg
