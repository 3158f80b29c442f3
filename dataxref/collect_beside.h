// SPDX-License-Identifier: MIT
// collectBeside: the reading of the cross reference with its references
// worked out on a second thread. The run's thread reads the configuration,
// copies the records that the reference step looks at into batches and
// keeps, record by record, the state each batch starts in
// (ReferenceCollector::settle); the second thread works each batch out,
// with a collector started in that state, into the batch's XrefRecords,
// which the run's thread hands to the sink batch after batch. So the sink
// receives the very records, in the very order, of a run on one thread.
//
// A stop of the run while the run's thread reads (a read of the
// configuration that fails) first works out every record read before it
// and hands their XrefRecords to the sink, and only then lets the stop go
// on: a failure that those records meet in the sink comes first, as it
// would on one thread. A stop while the sink takes a record ends the
// second thread and nothing more.
//
// Returns false, with nothing read, when the platform gives no second
// thread or the batches' memory cannot be had: the caller then reads on
// its own. Every read is located at `readSite`.

#ifndef DATAXREF_COLLECT_BESIDE_H_
#define DATAXREF_COLLECT_BESIDE_H_

#include "common/call_site.h"
#include "common/line_file.h"

namespace zim::dataxref {

// Receives each 21-character XrefRecord built on the second thread.
class BuiltRecordSink {
 public:
  virtual ~BuiltRecordSink() = default;
  virtual void put(const char* record) = 0;
};

bool collectBeside(LineFile& config, BuiltRecordSink& sink,
                   const CallSite& readSite);

}  // namespace zim::dataxref

#endif  // DATAXREF_COLLECT_BESIDE_H_
