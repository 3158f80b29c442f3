// SPDX-License-Identifier: MIT
#include "check/item_usage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dataxref/xref_record.h"

namespace zim::check {

namespace {

std::uint64_t wordOf(const Name& name) {
  std::uint64_t word;
  std::memcpy(&word, name.data(), sizeof word);
  return word;
}

}  // namespace

ItemUsage::Item& ItemUsage::item(const Name& name) {
  if ((items_.size() + 1) * 2 > slots_.size()) grow();
  const std::uint64_t word = wordOf(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = mixName(word) & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.item == 0) {
      items_.push_back({name});
      slot = {word, static_cast<std::uint32_t>(items_.size())};
      return items_.back();
    }
    if (slot.word == word) return items_[slot.item - 1];
  }
}

void ItemUsage::grow() {
  std::vector<Slot> slots(slots_.empty() ? 1024 : slots_.size() * 2,
                          Slot{0, 0});
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t i = 0; i < items_.size(); ++i) {
    const std::uint64_t word = wordOf(items_[i].name);
    std::size_t at = mixName(word) & mask;
    while (slots[at].item != 0) at = (at + 1) & mask;
    slots[at] = {word, i + 1};
  }
  slots_ = std::move(slots);
}

void ItemUsage::release(const Name& dataItem, std::string_view num,
                        char section, std::uint32_t line) {
  if (num == dataxref::kSpecialMark) return;
  if (num != dataxref::kBlankNum) {
    // A definition gives one record per section; the last one, PRONAME's,
    // is enough.
    if (section != dataxref::kPronameSection) return;
    Item& it = item(dataItem);
    if (it.definedAt == 0) it.definedAt = line;
    return;
  }
  Item& it = item(dataItem);
  if (it.firstUse == 0) it.firstUse = line;
  ++it.uses;
}

void ItemUsage::add(const ItemUsage& later) {
  for (const Item& next : later.items_) {
    Item& it = item(next.name);
    if (it.definedAt == 0) it.definedAt = next.definedAt;
    if (it.firstUse == 0) it.firstUse = next.firstUse;
    it.uses += next.uses;
  }
}

void ItemUsage::clear() {
  items_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
}

namespace {

// A use that can name no data item however the file is changed: a number
// (an operand of an expression), or a function name, which the expression
// pass leaves ending in "?".
bool namesNoItem(const Name& name) {
  std::string_view text = name.view();
  text = text.substr(0, text.find(' '));
  if (text.find('?') != std::string_view::npos) return true;
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void ItemUsage::report(DiagnosticSink& sink) const {
  for (const Item& it : items_) {
    const Name& name = it.name;
    Diagnostic d;
    d.severity = Severity::kWarning;
    d.names = {name};
    if (it.definedAt == 0) {
      if (namesNoItem(name)) continue;
      d.line = it.firstUse;
      d.check = checks::kUndefinedItem;
      d.message =
          "data item " + quoted(name) + " is used here" +
          (it.uses > 1 ? " and " + std::to_string(it.uses - 1) +
                             (it.uses == 2 ? " more time" : " more times")
                       : std::string()) +
          " but never defined: ZIMXREXE's report leaves its uses out";
    } else if (it.uses == 0) {
      d.line = it.definedAt;
      d.check = checks::kUnusedItem;
      d.message = "data item " + quoted(name) +
                  " is defined but never used: ZIMXREXE's report lists it "
                  "without a user";
    } else {
      continue;
    }
    sink.report(std::move(d));
  }
}

}  // namespace zim::check
