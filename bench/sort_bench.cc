// SPDX-License-Identifier: MIT
// sort_bench: the sort facility on records shaped like the reorganizer's,
// as a whole process that bench/sort_compare.sh times next to the system's
// sort utility on the same lines.
//
//   sort_bench generate COUNT FILE   writes COUNT lines: a 13-byte key (an
//                                    8-character group name and a 5-digit
//                                    number) and 20 to 120 characters; the
//                                    lines of a group are in key order, the
//                                    groups are not
//   sort_bench sort IN OUT           releases every line of IN under its
//                                    13-byte key, writes them back to OUT in
//                                    key order and tells on standard error
//                                    how many runs and merges it needed
//   sort_bench generate-refs COUNT FILE
//                                    writes COUNT lines shaped like the
//                                    cross reference's records: 21
//                                    characters, a section digit, a data
//                                    item, a user and a number, many of
//                                    them equal
//   sort_bench sort-refs IN OUT      sorts those lines, the whole line the
//                                    key, as "sort" does
//
// ZIMSORT_MEMORY sets the sort's budget as in the programs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/run.h"
#include "common/sort_file.h"

namespace {

constexpr std::size_t kKeyLength = 13;
constexpr std::size_t kMaxLength = 2065;

int generate(long count, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  std::mt19937_64 random(1);
  static const char kText[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 abcdefghijklmnopqrstuvwxyz:.,";
  std::string line;
  long written = 0;
  while (written < count) {
    char name[9];
    for (int i = 0; i < 8; ++i) name[i] = char('A' + random() % 26);
    name[8] = '\0';
    long group = 1 + static_cast<long>(random() % 40);
    for (long n = 0; n < group && written < count; ++n, ++written) {
      char key[kKeyLength + 1];
      std::snprintf(key, sizeof key, "%s%05ld", name, n);
      line.assign(key, kKeyLength);
      std::size_t length = 20 + random() % 101;
      for (std::size_t i = 0; i < length; ++i) {
        line += kText[random() % (sizeof kText - 1)];
      }
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), out);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

constexpr std::size_t kRefLength = 21;

int generateRefs(long count, const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  std::mt19937_64 random(1);
  static const char* const kStems[] = {"SHIP", "SO", "CUST", "VAL", "TOT",
                                       "DATE", "FLG", "PRC", "AMT", "LIM"};
  auto name = [&](long pool) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%ld", kStems[random() % 10],
                  static_cast<long>(random() % static_cast<unsigned long>(pool)));
    std::string padded(text);
    padded.resize(8, ' ');
    return padded;
  };
  for (long i = 0; i < count; ++i) {
    std::string line(1, static_cast<char>('0' + random() % 3));
    line += name(1000);
    line += random() % 50 == 0 ? std::string(8, ' ') : name(1000);
    line += random() % 50 == 0 ? "0042" : "    ";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

// Lines are read and written a large buffer at a time, as the programs'
// line files do, so that the figures are those of the sort. Records are
// `minLength` to `maxLength` bytes, the key the first `keyLength`.
int sortLines(const char* inPath, const char* outPath, std::size_t minLength,
              std::size_t maxLength, std::size_t keyLength) {
  std::FILE* in = std::fopen(inPath, "rb");
  std::FILE* out = std::fopen(outPath, "wb");
  if (in == nullptr || out == nullptr) return 1;
  constexpr std::size_t kBuffer = 1 << 20;
  std::vector<char> buffer(kBuffer + kMaxLength + 1);

  zim::PosixPlatform platform;
  zim::Run run(platform, "ZIMAREOR");
  zim::SortFile sort(run, "ZIMPREOR.$S1", minLength, maxLength);
  sort.startSort(0, keyLength);
  char* area = sort.area();
  std::size_t kept = 0;  // bytes of an unfinished line at the front
  for (;;) {
    std::size_t got = std::fread(buffer.data() + kept, 1, kBuffer, in);
    std::size_t end = kept + got;
    std::size_t start = 0;
    for (;;) {
      const void* found = std::memchr(buffer.data() + start, '\n', end - start);
      if (found == nullptr) break;
      std::size_t stop = static_cast<std::size_t>(
          static_cast<const char*>(found) - buffer.data());
      std::size_t length = std::min(stop - start, maxLength);
      std::memcpy(area, buffer.data() + start, length);
      sort.releaseRecord(length);
      start = stop + 1;
    }
    kept = std::min(end - start, kMaxLength);
    std::memmove(buffer.data(), buffer.data() + start, kept);
    if (got == 0) break;
  }
  if (kept > 0) {
    kept = std::min(kept, maxLength);
    std::memcpy(area, buffer.data(), kept);
    sort.releaseRecord(kept);
  }
  sort.endInputPhase();
  std::size_t used = 0;
  while (sort.returnRecord().isOk()) {
    if (used + kMaxLength + 1 > buffer.size()) {
      std::fwrite(buffer.data(), 1, used, out);
      used = 0;
    }
    std::memcpy(buffer.data() + used, area, sort.lastLength());
    used += sort.lastLength();
    buffer[used++] = '\n';
  }
  std::fwrite(buffer.data(), 1, used, out);
  zim::SortFile::Statistics statistics = sort.statistics();
  sort.endSort();
  std::fprintf(stderr, "runs %zu merges %zu\n", statistics.runs,
               statistics.merges);
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "generate") == 0) {
    return generate(std::atol(argv[2]), argv[3]);
  }
  if (argc == 4 && std::strcmp(argv[1], "sort") == 0) {
    return sortLines(argv[2], argv[3], 34, kMaxLength, kKeyLength);
  }
  if (argc == 4 && std::strcmp(argv[1], "generate-refs") == 0) {
    return generateRefs(std::atol(argv[2]), argv[3]);
  }
  if (argc == 4 && std::strcmp(argv[1], "sort-refs") == 0) {
    return sortLines(argv[2], argv[3], kRefLength, kRefLength, kRefLength);
  }
  std::fprintf(stderr,
               "usage: sort_bench generate COUNT FILE | sort IN OUT |"
               " generate-refs COUNT FILE | sort-refs IN OUT\n");
  return 2;
}
