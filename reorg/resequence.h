// SPDX-License-Identifier: MIT
// The resequencing pass and the output side, one sort between them.
//
// releaseRecords reads the configuration a second time and releases every
// record under the CurrentKey in force: the HeaderKey before the first PRO
// header, the key of the PRO at each header, the TrailerKey from a
// "MORPRO? " record answered N or n. Consecutive records under one key go
// to the sort together, as one LineBatch; under the OrphanKey, whose
// groups are dropped, only the PRO headers go whole, every other record
// as an empty line that is counted. The sort orders the batches by
// their key alone and keeps the release order of equal keys, so every
// group keeps its records in input order however long the input.
// At the end of the input the store is closed and its file deleted.
//
// writeRecords creates DDOUT, writes the entries in key order, drops the
// groups keyed by the OrphanKey with a "DELETED ORPHAN PRO" line per PRO
// header, and shows "CONFIGURATION REORGANIZED" and the six totals.
//
// Each is built for both variants.

#ifndef REORG_RESEQUENCE_H_
#define REORG_RESEQUENCE_H_

#include "common/line_file.h"
#include "common/run.h"
#include "common/sort_file.h"
#include "reorg/pro_store.h"
#include "reorg/totals.h"
#include "reorg/variant.h"

namespace zim::reorg {

// Starts `sort` on the key of a SortEntry.
template <Variant V>
void startResequencing(SortFile& sort);

// `input` is open for input, `store` for update.
template <Variant V>
void releaseRecords(Run& run, LineFile& input, ProStore& store,
                    SortFile& sort);

template <Variant V>
void writeRecords(Run& run, LineFile& output, SortFile& sort,
                  Totals& totals);

}  // namespace zim::reorg

#endif  // REORG_RESEQUENCE_H_
