// SPDX-License-Identifier: MIT
// collectBeside: the reading of the cross reference with the records
// decoded and their references worked out on worker threads. The run's
// thread reads the configuration in blocks of whole lines (BlockReader),
// by the very reads that reading it line by line makes, and hands each
// block to the workers. A worker finds the block's records that the
// reference step looks at, decoding only what it must to know their tags;
// once the block before has left its state, it walks its records' tags
// (ReferenceCollector::settle) to leave the state for the next block, and
// then works its records out into XrefRecords from the state it started
// in. The run's thread hands the XrefRecords to the sink block after block
// (and works out itself what a block's output had no room for), so the
// sink receives the very records, in the very order, of a run on one
// thread.
//
// A stop of the run while the run's thread reads (a read of the
// configuration that fails) first works out every record read before it
// (those of every block handed over) and hands their XrefRecords to the
// sink, and only then lets the
// stop go on: a failure that those records meet in the sink comes first,
// as it would on one thread. A stop while the sink takes a record ends
// the workers and nothing more.
//
// The workers are as many as the processors of the run less one, at most
// a few. Returns false, with nothing read, when the run has one processor,
// the platform gives no thread, or the blocks' memory cannot be had: the
// caller then reads on its own. Every read is located at `readSite`.

#ifndef DATAXREF_COLLECT_BESIDE_H_
#define DATAXREF_COLLECT_BESIDE_H_

#include "common/call_site.h"
#include "common/line_file.h"

namespace zim::dataxref {

// Receives each 21-character XrefRecord built on a worker.
class BuiltRecordSink {
 public:
  virtual ~BuiltRecordSink() = default;
  virtual void put(const char* record) = 0;
};

bool collectBeside(LineFile& config, BuiltRecordSink& sink,
                   const CallSite& readSite);

}  // namespace zim::dataxref

#endif  // DATAXREF_COLLECT_BESIDE_H_
