// collectReferences: the input side of the cross reference's sort. It
// reads the configuration to its end and releases one XrefRecord for each
// definition of a data item (three: one per section) and each reference
// to one: "ENTODN: " names, and the names that scanValue finds in
// "ENTDBR: ", "ENTXPR: ", "DSPOUT: " and "LOPOUT: " values.
//
// References are attributed purely in sequence: each takes the section
// and user that the last setting record ("ENTDIN: ", "ENTDBN: ",
// "ENTDBR: ", "ENTXPR: ", "ENTPRN: ") left; before any of them, section
// PRONAME and a blank user. The item, database and database-record
// counters wrap silently after 9999, 99 and 999.

#ifndef DATAXREF_COLLECT_H_
#define DATAXREF_COLLECT_H_

#include "common/line_file.h"
#include "common/sort_file.h"

namespace zim::dataxref {

// `config` is open for Input; `sort` has been started with the whole
// 21-character record as its key.
void collectReferences(LineFile& config, SortFile& sort);

}  // namespace zim::dataxref

#endif  // DATAXREF_COLLECT_H_
