// SPDX-License-Identifier: MIT
#include "check/pro_graph.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zim::check {

namespace {

// A name as a label: without its trailing blanks, "(blank)" when nothing
// is left.
std::string label(const Name& name) {
  std::string_view text = name.view();
  const std::size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return "(blank)";
  return std::string(text.substr(0, last + 1));
}

// Pads with zeros to five digits, so 42 becomes "00042"; a longer number stays whole. The size
// test comes first because 5 - text.size() is unsigned and would wrap.
std::string digits5(std::uint32_t n) {
  std::string text = std::to_string(n);
  return std::string(text.size() < 5 ? 5 - text.size() : 0, '0') + text;
}

}  // namespace

std::string dotString(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string dot = "\"";
  for (char c : text) {
    // A plain char may be signed: byte 0xC1 would then be negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"') {
      dot += "\\\"";
    } else if (c == '\\') {
      dot += "\\\\";
    } else if (c == '\n') {
      // Tested before the control bytes, which include the line feed, so that it stays a line
      // break in the label.
      dot += "\\n";
    } else if (byte < 0x20 || byte > 0x7E) {
      // Two backslashes go out, which a DOT label shows as one: byte 0xC1 is written as \\xC1 and
      // displayed as \xC1.
      dot += "\\\\x";
      dot += kHex[byte >> 4];
      dot += kHex[byte & 15];
    } else {
      dot += c;
    }
  }
  dot += '"';
  return dot;
}

void writeProGraph(Output& output, std::string_view file, const ProPart& part,
                   const ProChecks& checks) {
  const auto& groups = part.groups();
  std::unordered_set<Name, NameHash> initial, primary;
  for (const InitialRecord& r : part.initials()) initial.insert(r.name);
  for (const NamedLine& r : part.primaries()) primary.insert(r.name);

  output.put("digraph " + dotString("PROs of " + std::string(file)) + " {\n");
  output.put("  node [shape=box, fontname=\"Helvetica\"];\n");
  // Ids come from the group index and not from the name, so they need no quoting; the "p" keeps
  // them apart from the "m" ids of missing PROs.
  auto node = [](std::size_t g) { return "p" + std::to_string(g); };

  for (std::size_t g = 0; g < groups.size(); ++g) {
    const ProGroup& group = groups[g];
    if (!group.first) continue;
    std::string text = label(group.name);
    std::string attributes;
    std::string marks;
    if (initial.count(group.name)) {
      attributes += ", peripheries=2";
      marks += " initial";
    }
    if (primary.count(group.name)) {
      attributes += ", style=bold";
      marks += " primary";
    }
    // Without a finished walk sequenceNo gives 0 for every name, which would mark every PRO as an
    // orphan.
    if (checks.numbered()) {
      const std::uint32_t number = checks.sequenceNo(group.name);
      attributes += ", sequence=" + dotString(digits5(number));
      if (number == 0) {
        // A later style replaces an earlier one in DOT, so bold is repeated here to survive the
        // fill.
        attributes += primary.count(group.name) ? ", style=\"bold,filled\""
                                                : ", style=filled";
        attributes += ", fillcolor=grey85, fontcolor=grey40, color=grey50";
        marks += " orphan";
      } else {
        text += "\n#" + std::to_string(number);
      }
    }
    // Each mark brings a leading blank and the first blank is cut off: " initial primary" gives
    // "(initial primary)".
    if (!marks.empty()) text += "\n(" + marks.substr(1) + ")";
    output.put("  " + node(g) + " [label=" + dotString(text) + attributes +
               "];\n");
  }

  std::unordered_map<Name, std::string, NameHash> missingNodes;
  // Gives the node id for a name, and writes the dashed node the first time a missing name is
  // asked for. A call within the argument of output.put runs before that put, so the node's line
  // comes out ahead of the edge and not inside it.
  auto target = [&](const Name& name) -> std::string {
    const std::int32_t g = part.firstGroup(name);
    if (g >= 0) return node(static_cast<std::size_t>(g));
    auto [at, added] = missingNodes.try_emplace(
        name, "m" + std::to_string(missingNodes.size()));
    if (added) {
      output.put("  " + at->second +
                 " [label=" + dotString(label(name) + "\n(missing)") +
                 ", style=dashed, color=red, fontcolor=red];\n");
    }
    return at->second;
  };

  for (std::size_t g = 0; g < groups.size(); ++g) {
    const ProGroup& group = groups[g];
    if (!group.first) continue;
    std::unordered_set<Name, NameHash> drawn;
    for (const Destination& d : group.destinations) {
      // Self references and repeats draw nothing: PRO A with the destinations A, B, B gets one
      // edge, to B.
      if (d.name == group.name || !drawn.insert(d.name).second) continue;
      const bool missing = part.firstGroup(d.name) < 0;
      output.put("  " + node(g) + " -> " + target(d.name) +
                 (missing ? " [color=red]" : "") + ";\n");
    }
  }
  // An initial PRO that names no PRO: a red edge from the start.
  bool startDrawn = false;
  for (const InitialRecord& r : part.initials()) {
    if (part.firstGroup(r.name) >= 0) continue;
    if (!startDrawn) {
      output.put("  start [label=\"INIPRO\", shape=plaintext];\n");
      startDrawn = true;
    }
    output.put("  start -> " + target(r.name) + " [color=red];\n");
  }
  output.put("}\n");
}

}  // namespace zim::check
