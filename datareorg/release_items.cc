// SPDX-License-Identifier: MIT

#include "datareorg/release_items.h"

#include <cstddef>
#include <string_view>

#include "common/config_record.h"
#include "datareorg/item_batch.h"
#include "datareorg/item_grouping.h"

namespace zim::datareorg {

namespace {

// The batches of the sort, built in its record area. The line read last
// but one is held at the batch's end while it waits for the next line to
// decide its group; the line is copied once, from the input's area to the
// sort's, and moves only when its group starts a new batch.
class Batches {
 public:
  explicit Batches(SortFile& sort)
      : sort_(sort), batch_(sort.area(), kEntryMaxLength) {}

  // The line just read (at least the tag's 8 characters of it) is held.
  void hold(const LineFile& input) {
    const std::string_view text = textOf(input.area(), input.lastLength());
    if (!batch_.empty() && !batch_.takes(text.size())) release();
    if (batch_.empty()) batch_.start(kLeadingKey.data());
    heldAt_ = batch_.length();
    batch_.add(text);
  }
  // The held line becomes "ADDADI? yes". It took the batch shorter than its
  // target length, so the 11 characters fit where it was.
  void replaceHeld() {
    batch_.dropFrom(heldAt_);
    batch_.add(kAddItemLine);
  }
  // The held line is under `groupKey`: it joins the lines before it, or,
  // under another key, they are released and it begins the next batch.
  void place(const Name& groupKey) {
    if (heldAt_ == ItemBatch::kGroupWidth) {
      batch_.setGroup(groupKey.data());
    } else if (batch_.group() != groupKey.view()) {
      sort_.releaseRecord(heldAt_);
      batch_.startFrom(heldAt_, groupKey.data());
    }
  }
  // Every line is placed: the last batch goes too.
  void release() {
    if (batch_.empty()) return;
    sort_.releaseRecord(batch_.length());
    batch_.clear();
  }

 private:
  SortFile& sort_;
  ItemBatch batch_;
  std::size_t heldAt_ = 0;  // where the held line begins in the batch
};

}  // namespace

std::uint32_t releaseItems(LineFile& input, SortFile& sort) {
  if (input.readNext().isEnd()) return 0;
  Batches batches(sort);
  batches.hold(input);

  ItemGrouping grouping;
  while (!input.readNext().isEnd()) {
    if (grouping.next(ConfigRecord(input.area()))) batches.replaceHeld();
    batches.place(grouping.groupKey());
    batches.hold(input);
  }
  batches.place(grouping.groupKey());
  batches.release();
  return grouping.itemCount();
}

}  // namespace zim::datareorg
