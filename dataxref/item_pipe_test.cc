// SPDX-License-Identifier: MIT

#include "dataxref/item_pipe.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zim::dataxref {
namespace {

// The item numbered `i`: its length runs through short lines, empty
// ones and the longest a batch takes, so that batches end at every kind
// of boundary.
std::string itemText(std::size_t i) {
  std::size_t length = i % 97 == 0 ? ItemPipe::kMaxItem : (i * 37) % 150;
  std::string text(length, ' ');
  for (std::size_t k = 0; k < length; ++k) {
    text[k] = static_cast<char>('A' + (i + k) % 26);
  }
  return text;
}

const char kFile[] = "shown_here.cc";

// Shows `count` items, item i at line i, then closes.
void showItems(ItemPipe& pipe, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = itemText(i);
    pipe.take(text, CallSite::current(kFile, static_cast<unsigned>(i)));
  }
  pipe.close();
}

TEST(ItemPipe, ItemsComeOutWholeAndInOrderWithTheirSites) {
  // Far more than the batches hold at once, so the showing side waits for
  // room again and again.
  constexpr std::size_t kCount = 20000;
  ItemPipe pipe;
  std::thread shower(showItems, std::ref(pipe), kCount);
  std::size_t taken = 0;
  ItemPipe::Item item;
  while (pipe.next(&item)) {
    ASSERT_LT(taken, kCount);
    ASSERT_EQ(item.bytes, itemText(taken)) << "item " << taken;
    ASSERT_EQ(item.line, taken);
    EXPECT_STREQ(item.site().file_name(), kFile);
    EXPECT_EQ(item.site().line(), taken);
    ++taken;
  }
  shower.join();
  EXPECT_EQ(taken, kCount);
  EXPECT_FALSE(pipe.stopped());
  EXPECT_FALSE(pipe.next(&item));  // the end stays the end
}

TEST(ItemPipe, FewItemsNeedNoSecondThread) {
  // What fits in the batches is shown and closed before it is taken.
  ItemPipe pipe;
  showItems(pipe, 3);
  ItemPipe::Item item;
  std::vector<std::string> taken;
  while (pipe.next(&item)) taken.emplace_back(item.bytes);
  EXPECT_EQ(taken, (std::vector<std::string>{itemText(0), itemText(1),
                                             itemText(2)}));
  ItemPipe empty;
  empty.close();
  EXPECT_FALSE(empty.next(&item));
}

TEST(ItemPipe, StopFreesAShowingSideThatWaitsForRoom) {
  ItemPipe pipe;
  std::size_t shownAfterStop = 0;
  std::thread shower([&] {
    // Goes on until it sees the stop, as a report's builder does.
    std::size_t i = 0;
    while (!pipe.stopped()) {
      std::string text = itemText(i);
      pipe.take(text, CallSite::current(kFile, static_cast<unsigned>(i)));
      ++i;
    }
    pipe.take("after", CallSite::current(kFile, 0));
    ++shownAfterStop;
    pipe.close();
  });
  ItemPipe::Item item;
  for (std::size_t i = 0; i < 500; ++i) {
    ASSERT_TRUE(pipe.next(&item));
    ASSERT_EQ(item.bytes, itemText(i));
  }
  pipe.stop();
  shower.join();  // would hang if the stop left it waiting
  EXPECT_TRUE(pipe.stopped());
  EXPECT_EQ(shownAfterStop, 1u);
}

}  // namespace
}  // namespace zim::dataxref
