// SPDX-License-Identifier: MIT
// writeProGraph: the PRO graph of a configuration in Graphviz DOT, one
// node per PRO (its first header) and one edge per unique destination, in
// the order of the file. Initial PROs have a double border and primary
// PROs a bold one; the sequence number of the numbering walk is the node's
// "sequence" attribute and stands in its label; orphans are grey; a
// destination or initial PRO that names no PRO is a red edge to a dashed
// red node marked missing. The output is ASCII, whatever bytes the names
// hold, so "dot -Tsvg" renders it.

#ifndef CHECK_PRO_GRAPH_H_
#define CHECK_PRO_GRAPH_H_

#include <string_view>

#include "check/output.h"
#include "check/pro_checks.h"
#include "check/pro_part.h"

namespace zim::check {

void writeProGraph(Output& output, std::string_view file, const ProPart& part,
                   const ProChecks& checks);

// `text` as a DOT string, quotation marks included.
std::string dotString(std::string_view text);

}  // namespace zim::check

#endif  // CHECK_PRO_GRAPH_H_
