// SPDX-License-Identifier: MIT
// Decodes fuzzed bytes with LineDecoder, handed over in spans of sizes the
// input chooses, and holds every record against the reading rules written
// byte by byte: the records, their lengths and the blanks after them must
// be the rules' whatever the cuts between the spans.
//
// The first three bytes choose the record area (1 to 64), the longest
// record (1 to 96) and whether TABs expand, and the sizes of the spans.
// The same bytes without their CRs and Ctrl-Zs, as one line lying whole in
// memory, must give takeLine the record the rules give that line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_decoder.h"
#include "common/testing/line_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 3) return 0;
  const std::size_t areaSize = 1 + data[0] % 64;
  const std::size_t maxLength = 1 + (data[1] >> 1) % 96;
  const bool expandTabs = (data[1] & 1) == 0;
  std::uint32_t state = 0x9E3779B9u ^ data[2];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 3,
                               size - 3);

  std::string area(areaSize, '?');
  zim::LineDecoder decoder(area.data(), area.size());
  decoder.setRules(maxLength, expandTabs);
  const std::vector<std::string> expected = zim::test::modelRead(
      bytes, std::min(areaSize, maxLength), expandTabs);

  // Spans of 1 to 32 bytes, or to the end when the seed's low bit says so.
  auto nextSpan = [&state, &data]() -> std::size_t {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (data[2] & 1) != 0 ? 1 + state % 32 : SIZE_MAX / 2;
  };
  std::size_t at = 0;
  std::size_t spanEnd = 0;
  std::size_t records = 0;
  while (at < bytes.size() && bytes[at] != zim::LineDecoder::kCtrlZ) {
    decoder.startRecord();
    for (;;) {
      if (at == spanEnd) spanEnd = std::min(bytes.size(), at + nextSpan());
      const zim::LineDecoder::Step step =
          decoder.take(bytes.substr(at, spanEnd - at));
      if (step.used > spanEnd - at) std::abort();
      at += step.used;
      if (step.stop == zim::LineDecoder::Stop::kDataEnd &&
          bytes[at] != zim::LineDecoder::kCtrlZ) {
        std::abort();
      }
      if (step.stop != zim::LineDecoder::Stop::kMore || at == bytes.size()) {
        break;
      }
    }
    const std::size_t length = decoder.finishRecord();
    if (records >= expected.size()) std::abort();
    const std::string& want = expected[records++];
    if (length != want.size() || decoder.record() != want) std::abort();
    if (area.find_first_not_of(' ', length) != std::string::npos) std::abort();
  }
  if (records != expected.size()) std::abort();

  std::string line;
  for (const char c : bytes) {
    if (c != '\r' && c != zim::LineDecoder::kCtrlZ) line += c;
  }
  const std::vector<std::string> one = zim::test::modelRead(
      line + '\r', std::min(areaSize, maxLength), expandTabs);
  if (one.size() != 1) std::abort();
  const std::size_t lineLength = line.size();
  line.append(15, '\0');  // readable bytes after the line
  const std::size_t length =
      decoder.takeLine(std::string_view(line.data(), lineLength));
  if (length != one[0].size() || decoder.record() != one[0]) std::abort();
  if (area.find_first_not_of(' ', length) != std::string::npos) std::abort();
  return 0;
}
