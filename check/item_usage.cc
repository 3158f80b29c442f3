// SPDX-License-Identifier: MIT
#include "check/item_usage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "check/name.h"
#include "dataxref/xref_record.h"

namespace zim::check {

namespace {

// The first table of a usage: small, since most usages a block makes
// (PartItems::Begun) hold the few records before its first setting record.
constexpr unsigned kFirstBits = 6;

// The earlier of two places, 0 counting as none.
Stamp earlier(Stamp a, Stamp b) {
  // std::min alone would let a missing place win over a real one: of 0 and 5 the answer is 5.
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

}  // namespace

// The slot holds only until the next call, which may grow the tables and move every name.
std::size_t ItemUsage::slotOf(std::uint64_t word) {
  if (word == 0) {
    // The zero slot exists only once the tables do, even if this is the first name.
    if (words_.empty()) grow();
    if (!zeroHeld_) {
      zeroHeld_ = true;
      ++count_;
    }
    return zeroSlot();
  }
  // At most half the slots are filled, so each probe below meets a free slot and ends. With 64
  // slots and 32 names held, the next nonzero word doubles the table to 128, even if that word is
  // already in it.
  if ((count_ + 1) * 2 > words_.size()) grow();
  const std::size_t mask = words_.size() - 1;
  // Probes slot after slot, wrapping at the end by the mask, which works because the size is a
  // power of two. Names are never removed singly, so a free slot proves that the word is new.
  for (std::size_t at = spreadWord(word, bits_);; at = (at + 1) & mask) {
    const std::uint64_t held = words_[at];
    if (held == word) return at;
    if (held == 0) {
      words_[at] = word;
      ++count_;
      return at;
    }
  }
}

void ItemUsage::grow() {
  const unsigned bits = words_.empty() ? kFirstBits : bits_ + 1;
  const std::size_t size = std::size_t{1} << bits;
  std::vector<std::uint64_t> words(size, 0);
  std::vector<std::uint32_t> uses(size + 1, 0);
  std::vector<Places> places(size + 1, Places{0, 0});
  // After the swaps the members are the new, zeroed tables and the locals hold the old ones to
  // copy from.
  words.swap(words_);
  uses.swap(uses_);
  places.swap(places_);
  bits_ = bits;
  const std::size_t mask = size - 1;
  if (!words.empty()) {
    for (std::size_t from = 0; from < words.size(); ++from) {
      const std::uint64_t word = words[from];
      if (word == 0) continue;
      // The old words are all different, so the first free slot will do without comparing.
      std::size_t at = spreadWord(word, bits_);
      while (words_[at] != 0) at = (at + 1) & mask;
      words_[at] = word;
      uses_[at] = uses[from];
      places_[at] = places[from];
    }
    // The zero slot moves with the table size: from index 64 to 128 when 64 slots become 128.
    uses_[zeroSlot()] = uses.back();
    places_[zeroSlot()] = places.back();
  }
}

void ItemUsage::define(std::uint64_t word, Stamp stamp) {
  Places& places = places_[slotOf(word)];
  // Keeps the place of the first call, not the lowest one, so the calls on one usage have to come
  // in file order; only add() compares places.
  if (places.definedAt == 0) places.definedAt = stamp;
}

void ItemUsage::use(std::uint64_t word, Stamp stamp) {
  const std::size_t slot = slotOf(word);
  if (uses_[slot]++ == 0) places_[slot].firstUse = stamp;
}

void ItemUsage::release(const Name& dataItem, std::string_view num,
                        char section, Stamp stamp) {
  // Special names need no definition, so neither side of them is kept.
  if (num == dataxref::kSpecialMark) return;
  std::uint64_t word;
  std::memcpy(&word, dataItem.data(), sizeof word);
  if (num != dataxref::kBlankNum) {
    // A definition gives one record per section; the last one, PRONAME's,
    // is enough.
    if (section == dataxref::kPronameSection) define(word, stamp);
    return;
  }
  use(word, stamp);
}

void ItemUsage::add(const ItemUsage& other) {
  auto addSlot = [&](std::uint64_t word, std::size_t from) {
    const std::size_t slot = slotOf(word);
    Places& places = places_[slot];
    places.definedAt =
        earlier(places.definedAt, other.places_[from].definedAt);
    places.firstUse = earlier(places.firstUse, other.places_[from].firstUse);
    uses_[slot] += other.uses_[from];
  };
  for (std::size_t from = 0; from < other.words_.size(); ++from) {
    if (other.words_[from] != 0) addSlot(other.words_[from], from);
  }
  if (other.zeroHeld_) addSlot(0, other.zeroSlot());
}

void ItemUsage::clear() {
  // Each name added raises the count, the zero name too, so a count of 0 means that the tables are
  // already blank and need no wiping.
  if (count_ == 0) return;
  std::fill(words_.begin(), words_.end(), 0);
  std::fill(uses_.begin(), uses_.end(), 0);
  std::fill(places_.begin(), places_.end(), Places{0, 0});
  zeroHeld_ = false;
  count_ = 0;
}

namespace {

// A use that can name no data item however the file is changed: a number
// (an operand of an expression), or a function name, which the expression
// pass leaves ending in "?".
bool namesNoItem(const Name& name) {
  // Looks only at the text before the first blank: "12" is a number, "LEN?" a function. A name
  // that begins with a blank leaves empty text, which passes as a number and so is not reported
  // either.
  std::string_view text = name.view();
  text = text.substr(0, text.find(' '));
  if (text.find('?') != std::string_view::npos) return true;
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

Name nameOf(std::uint64_t word) {
  char bytes[Name::kLength];
  std::memcpy(bytes, &word, sizeof bytes);
  return Name(std::string_view(bytes, sizeof bytes));
}

}  // namespace

void ItemUsage::report(DiagnosticSink& sink) const {
  // The items to report, each at its place: the first use of an item never
  // defined, the definition of one never used.
  struct Finding {
    Stamp at;
    std::uint64_t word;
    std::uint32_t uses;
  };
  std::vector<Finding> findings;
  auto look = [&](std::uint64_t word, std::size_t slot) {
    const Places& places = places_[slot];
    // An item without a definition got its slot from a use, so its count is at least 1; the loop
    // below tells the two kinds of finding apart by that count.
    if (places.definedAt == 0) {
      if (!namesNoItem(nameOf(word))) {
        findings.push_back({places.firstUse, word, uses_[slot]});
      }
    } else if (uses_[slot] == 0) {
      findings.push_back({places.definedAt, word, 0});
    }
  };
  for (std::size_t slot = 0; slot < words_.size(); ++slot) {
    if (words_[slot] != 0) look(words_[slot], slot);
  }
  if (zeroHeld_) look(0, zeroSlot());
  // The slots come in hash order. A stamp has the line in its high bits, so this sorts by line and
  // then by rank within the line.
  std::sort(findings.begin(), findings.end(),
            [](const Finding& a, const Finding& b) { return a.at < b.at; });
  for (const Finding& f : findings) {
    const Name name = nameOf(f.word);
    Diagnostic d;
    d.line = lineOf(f.at);
    d.severity = Severity::kWarning;
    d.names = {name};
    if (f.uses > 0) {
      d.check = checks::kUndefinedItem;
      // One use adds nothing, two add "and 1 more time", five add "and 4 more times".
      d.message =
          "data item " + quoted(name) + " is used here" +
          (f.uses > 1 ? " and " + std::to_string(f.uses - 1) +
                            (f.uses == 2 ? " more time" : " more times")
                      : std::string()) +
          " but never defined: ZIMXREXE's report leaves its uses out";
    } else {
      d.check = checks::kUnusedItem;
      d.message = "data item " + quoted(name) +
                  " is defined but never used: ZIMXREXE's report lists it "
                  "without a user";
    }
    sink.report(std::move(d));
  }
}

}  // namespace zim::check
