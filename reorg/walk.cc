#include "reorg/walk.h"

#include <bitset>
#include <cstdint>

#include "reorg/fatal_error.h"
#include "reorg/progress.h"

namespace zim::reorg {

namespace {

// The destination check of one PRO: every destination of `copy` is looked
// up (a missing one is fatal), then the PRO is marked checked, which also
// sets the position for reading next just after it.
void checkOne(ProStore& store, const ProEntry& copy, ProEntry& entry) {
  for (int slot = 1; slot <= copy.destCount(); ++slot) {
    store.readEntry(copy.destination(slot), entry);
  }
  store.readEntry(copy.proName(), entry);
  entry.markDestsChecked();
  store.rewriteEntry(entry);
}

}  // namespace

void checkDestinations(Run& run, ProStore& store,
                       const InitialProTable& initialPros) {
  ProEntry entry;
  ProEntry copy;
  // Entries whose destsChecked is "Y". Once all are, a scan can find
  // nothing more, so it is not run.
  std::uint32_t checked = 0;
  for (std::size_t k = 0; k < initialPros.count(); ++k) {
    store.readEntry(initialPros.name(k), entry);
    if (!entry.destsChecked()) ++checked;
    entry.setParentName(kInitialMarker);
    entry.markDestsChecked();
    copy = entry;
    store.rewriteEntry(entry);
    checkOne(store, copy, entry);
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
      checkOne(store, copy, entry);
      ++checked;
      changed = true;
    }
  }
}

namespace {

// Hands out the sequence numbers of the walk, shared by the ordinary PROs
// (the counter) and the "ERROR" PROs (90000 plus the counter). A number is
// kept to 5 digits; one that comes out as "00000" would mark a numbered PRO
// as an orphan, and one given twice would merge two PRO groups, so either
// ends the run.
class Numbering {
 public:
  explicit Numbering(Run& run) : run_(run) {}

  // Numbers `entry`, showing the "FINDING PARENT CHAIN FOR" line first;
  // `base` is 0 for an ordinary PRO and 90000 for an "ERROR" PRO.
  void number(ProEntry& entry, std::uint32_t base) {
    ++counter_;
    showNamedLine(run_.console(), "\x1b[1A  FINDING PARENT CHAIN FOR ",
                  entry.proName(), 9);
    auto number = static_cast<std::uint32_t>(
        (std::uint64_t{base} + counter_) % kNumbers);
    if (number == 0 || given_[number]) {
      fatalError(run_, kSequenceOverflow);
    }
    given_[number] = true;
    entry.setSequenceNo(number);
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
        if (!current.isNumbered()) numbering.number(current, 0);
        store.rewriteEntry(current);
        const Name saved = current.proName();
        store.readEntry(current.destination(current.nextDest()), current);
        ProEntry& child = current;
        if (!child.isNumbered() && isErrorPro(child.proName())) {
          numbering.number(child, kErrorBase);
          store.rewriteEntry(child);
        }
        if (child.parentName().isBlank()) child.setParentName(saved);
        if (child.walkEntered()) store.readEntry(saved, current);
        continue;
      }
      if (current.proName() == root) break;
      // The marker of an initial PRO is no PRO, whatever the store holds.
      if (current.parentName() == kInitialMarker || ++climbs > store.size()) {
        fatalError(run, kReadError);
      }
      store.readEntry(current.parentName(), current);
    }
  }
}

}  // namespace zim::reorg
