// SPDX-License-Identifier: MIT

#include "common/paged_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "common/platform.h"
#include "common/run.h"
#include "common/testing/fault_platform.h"

namespace zim {
namespace {

// The test platform, standard output kept in strings, that also lists
// each write to standard output by itself.
class LinesPlatform : public FaultPlatform {
 public:
  LinesPlatform() { captureStreams(); }
  long write(int fd, const char* buffer, std::size_t count) override {
    if (fd == kStdout) writes.emplace_back(buffer, count);
    return FaultPlatform::write(fd, buffer, count);
  }
  std::vector<std::string> writes;
};

// A body line of 20 characters: a 4-character tag, then the key at
// column 4, then a value.
std::string body(std::string_view key, std::string_view value) {
  std::string line = "    " + std::string(key);
  line.resize(12, ' ');
  line += value;
  line.resize(20, ' ');
  return line;
}

// Puts '#' in the last column of a line that shows its key.
void markKeyShown(std::span<char> line) { line[line.size() - 1] = '#'; }

constexpr PageLayout kLayout = {
    .width = 24,
    .title = "TITLE",
    .titleColumn = 3,
    .keyColumn = 4,
    .lineLimit = 3,
    .keyShown = &markKeyShown,
};
constexpr ColumnHeads kHeads = {"HEADS", "====="};

std::vector<std::string> heading(std::string_view lead,
                                 std::string_view number,
                                 std::string_view heads = "HEADS\r\n") {
  std::string title = std::string(lead) + "\b TITLE" + std::string(8, ' ') +
                      "PAGE: " + std::string(number) + "\r\n";
  return {title, " \r\n", std::string(heads), "=====\r\n"};
}

std::vector<std::string>& operator+=(std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void printAll(PagedReport& report, const std::vector<std::string>& lines) {
  for (std::string line : lines) report.print(line);
}

// Gap lines before new keys, a continuation line's key blanked and not
// marked, a page begun when a line finds the count above the limit
// (here after 4 counted lines), where a continuation shows its key again;
// an all-blank line counted but not written; loose lines not counted.
// Every line is exactly one write.
TEST(PagedReportTest, PagesGapsAndContinuations) {
  LinesPlatform platform;
  zim::Run run(platform, "ZIMXREXE", StandardOutput::kReport);
  Console& console = run.console();
  PagedReport report(console, kLayout, kHeads);
  printAll(report, {body("ALPHA", "1"), body("ALPHA", "2"), body("BETA", "3"),
                    body("BETA", "4"), std::string(20, ' '), body("GAMMA", "5")});
  report.printLoose("\f");
  printAll(report, {body("GAMMA", "6")});

  std::vector<std::string> expected = heading(" ", " 1");
  expected += {" \r\n", "    ALPHA   1      #\r\n",
               "            2       \r\n", " \r\n",
               "    BETA    3      #\r\n"};
  expected += heading("\f", " 2");
  expected += {" \r\n", "    BETA    4      #\r\n", " \r\n",
               "    GAMMA   5      #\r\n", "\f\r\n"};
  expected += heading("\f", " 3");
  expected += {" \r\n", "    GAMMA   6      #\r\n"};
  EXPECT_EQ(platform.writes, expected);
}

// A line with a blank key has no gap and is not marked; breakPage opens a
// page at the next line with the column heads set last; an empty line
// opens page 1 and counts without being written.
TEST(PagedReportTest, BlankKeysBreaksAndHeads) {
  LinesPlatform platform;
  zim::Run run(platform, "ZIMXREXE", StandardOutput::kReport);
  Console& console = run.console();
  PagedReport report(console, kLayout, kHeads);
  printAll(report, {std::string(20, ' '), body("", "X")});
  report.setColumnHeads({"OTHER", "====="});
  printAll(report, {body("", "Y")});
  report.breakPage();
  printAll(report, {body("", "Z")});

  std::vector<std::string> expected = heading(" ", " 1");
  expected += {"            X       \r\n", "            Y       \r\n"};
  expected += heading("\f", " 2", "OTHER\r\n");
  expected += {"            Z       \r\n"};
  EXPECT_EQ(platform.writes, expected);
}

// The page number: modulo 100, a leading zero as a blank, 00 as two
// blanks, on a 16-bit count that wraps after 65535.
TEST(PagedReportTest, PageNumbersWrap) {
  LinesPlatform platform;
  zim::Run run(platform, "ZIMXREXE", StandardOutput::kReport);
  Console& console = run.console();
  PageLayout everyLine = kLayout;
  everyLine.lineLimit = 0;  // every keyed line opens a page
  PagedReport report(console, everyLine, kHeads);
  constexpr int kPages = 65537;
  for (int page = 1; page <= kPages; ++page) printAll(report, {body("K", "V")});

  auto shown = [&](int page) {
    const std::string& title = platform.writes[6 * (page - 1)];
    return title.substr(title.size() - 4, 2);
  };
  const std::pair<int, const char*> cases[] = {
      {1, " 1"},     {9, " 9"},     {10, "10"},    {99, "99"},
      {100, "  "},   {101, " 1"},   {110, "10"},   {65535, "35"},
      {65536, "  "}, {65537, " 1"},
  };
  ASSERT_EQ(platform.writes.size(), 6u * kPages);
  for (const auto& [page, number] : cases) {
    SCOPED_TRACE(page);
    EXPECT_EQ(shown(page), number);
  }
}

}  // namespace
}  // namespace zim
