// SPDX-License-Identifier: MIT

#include "common/paged_report.h"

#include <algorithm>
#include <cstring>

namespace zim {

namespace {

constexpr char kBackspace = '\b';
constexpr std::string_view kGapLine = " ";
constexpr std::string_view kPageLabel = "PAGE: ";
constexpr std::size_t kPageDigits = 2;

bool isBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

PagedReport::PagedReport(Console& console, const PageLayout& layout,
                         ColumnHeads heads)
    : console_(console), layout_(layout), heads_(heads) {
  // Clamped before any offset is computed from it, since titleLine_ holds only kMaxPageWidth
  // characters.
  layout_.width = std::min(layout_.width, kMaxPageWidth);
  titleLine_.fill(' ');
  titleLine_[1] = kBackspace;
  std::size_t title =
      std::min(layout_.title.size(), layout_.width - layout_.titleColumn);
  std::memcpy(titleLine_.data() + layout_.titleColumn, layout_.title.data(),
              title);
  // Copied after the title, so the label wins where a long title reaches it. With width 24 it
  // fills columns 16 to 21, leaving 22 and 23 for the digits.
  std::memcpy(titleLine_.data() + layout_.width - kPageDigits -
                  kPageLabel.size(),
              kPageLabel.data(), kPageLabel.size());
  lastPrinted_.fill(' ');
}

void PagedReport::print(std::span<char> line) {
  if (lineCount_ > layout_.lineLimit) startPage();
  char* keyAt = line.data() + layout_.keyColumn;
  Key key;
  // The key is copied out first because the code below may blank it in the line, and lastPrinted_
  // needs the original to recognise a third line of the same key.
  std::memcpy(key.data(), keyAt, key.size());
  std::string_view keyText(key.data(), key.size());
  if (key == lastPrinted_) {
    std::memset(keyAt, ' ', key.size());
  } else if (!isBlank(keyText)) {
    console_.showLine(kGapLine);
    ++lineCount_;
    if (layout_.keyShown != nullptr) layout_.keyShown(line);
  }
  std::string_view text(line.data(), line.size());
  if (!isBlank(text)) console_.showLine(text);
  ++lineCount_;
  lastPrinted_ = key;
}

void PagedReport::startPage() {
  lineCount_ = 0;
  // Forgetting the key makes a continuation line show it again at the top of the page.
  lastPrinted_.fill(' ');
  ++pageNumber_;
  // The last two digits, the tens as a blank when 0, both blank on 00.
  const unsigned page = pageNumber_ % 100u;
  char* digits = titleLine_.data() + layout_.width - kPageDigits;
  digits[0] = page < 10 ? ' ' : static_cast<char>('0' + page / 10);
  digits[1] = page == 0 ? ' ' : static_cast<char>('0' + page % 10);

  console_.showLine({titleLine_.data(), layout_.width});
  console_.showLine(kGapLine);
  console_.showLine(heads_.heads);
  console_.showLine(heads_.underline);
  // Set after the title is written, so page 1 starts with a blank and later pages with FF.
  titleLine_[0] = kFormFeed;
  titleLine_[1] = kBackspace;
}

}  // namespace zim
