// SPDX-License-Identifier: MIT
// checkFile: the whole check of one configuration file in one pass. The
// file is opened and read through the suite's own LineFile, bound by
// `bindingValue` (a file name with an optional option group, as DDIN holds
// it), in blocks of whole lines decoded by its rules (BlockReader), so
// that a line number is the record the programs see. Each record goes
// through the record checks, the data-item usage and the data-item
// reorganizer's grouping on the block's thread (BlockWorkers), and to the
// PRO part in file order; after the last one the PRO checks run the
// reorganizer's phases on the PRO part, and the early end mark is looked
// at. The diagnostics are written in line order once the file is done;
// those of one line in the order the checks run: the record checks, the
// data-item reorganizer's grouping, the early end mark, the PRO checks,
// the data-item usage.
//
// With `graph` the PRO graph is written instead of the diagnostics, which
// are still counted.

#ifndef CHECK_FILE_CHECK_H_
#define CHECK_FILE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/diagnostic_writer.h"
#include "check/output.h"
#include "common/platform.h"

namespace zim::check {

struct FileOutcome {
  std::uint32_t errors = 0;
  std::uint32_t warnings = 0;
  std::string summary;
};

// How the file is read: in blocks of about `blockBytes`, checked on up to
// `threads` threads of the platform beside the reading one. The outcome
// is the same for any shape.
struct ReadShape {
  std::size_t blockBytes;
  unsigned threads;
};
// The shape of a run on `platform`: a thread for each of its processors
// but the reading thread's, a few at most.
ReadShape readShapeFor(Platform& platform);

FileOutcome checkFile(Platform& platform, Output& output,
                      std::string_view display, std::string_view bindingValue,
                      const WriterOptions& options, bool graph,
                      const ReadShape& shape);
inline FileOutcome checkFile(Platform& platform, Output& output,
                             std::string_view display,
                             std::string_view bindingValue,
                             const WriterOptions& options, bool graph) {
  return checkFile(platform, output, display, bindingValue, options, graph,
                   readShapeFor(platform));
}

}  // namespace zim::check

#endif  // CHECK_FILE_CHECK_H_
