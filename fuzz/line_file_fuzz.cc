// SPDX-License-Identifier: MIT
// Reads fuzzed bytes as a configuration through LineFile, writes every
// record again in the same format and reads the result back: each record
// must come back equal to the record first read, less its trailing blanks
// (formats t and n), or unchanged (format u).
//
// The first byte chooses the format and the record area length (1 to 85),
// so that overlong lines, TAB stops at the end of the area and every line
// end meet short areas.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/line_file.h"
#include "common/run.h"
#include "fuzz/fuzz_platform.h"
#include "common/testing/file_bytes.h"

namespace {

std::vector<std::string> readAll(zim::Run& run, std::size_t area) {
  zim::LineFile file(run, zim::Binding::environment("DDIN"), area);
  file.openFile(zim::OpenMode::kInput);
  std::vector<std::string> records;
  while (file.readNext().isOk()) records.emplace_back(file.record());
  file.closeFile();
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  static const char kFormats[] = {'t', 'n', 'u'};
  char format = kFormats[data[0] % 3];
  std::size_t area = 1 + (data[0] / 3) % 85;
  std::string dir = zim::fuzz::scratchDirectory();
  std::string in = dir + "/in.cfg";
  std::string out = dir + "/out.cfg";
  zim::test::writeBytes(in, {reinterpret_cast<const char*>(data) + 1,
                                size - 1});

  zim::fuzz::FuzzPlatform platform;
  zim::Run run(platform, "ZIMPPATH");
  platform.setEnv("DDIN", in + "[" + format + "]");
  std::vector<std::string> first = readAll(run, area);

  platform.setEnv("DDOUT", out + "[" + format + "]");
  {
    zim::LineFile file(run, zim::Binding::environment("DDOUT"), area);
    file.openFile(zim::OpenMode::kOutput);
    for (const std::string& record : first) file.writeRecord(record);
    file.closeFile();
  }
  platform.setEnv("DDIN", out + "[" + format + "]");
  std::vector<std::string> second = readAll(run, area);

  if (first.size() != second.size()) std::abort();
  for (std::size_t i = 0; i < first.size(); ++i) {
    std::string expected = first[i];
    if (format != 'u') {
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    }
    if (second[i] != expected) std::abort();
  }
  return 0;
}
