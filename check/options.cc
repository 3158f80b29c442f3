// SPDX-License-Identifier: MIT
#include "check/options.h"

#include <string_view>

namespace zim::check {

// Goes through the arguments once, left to right, and fills one ParsedOptions. A later option
// overrides an earlier one that sets the same field, so "--help --version" ends as kVersion. The
// first bad argument ends the pass with error set, and the options then hold only what came before
// it.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  bool namesOnly = false;
  for (const std::string& argument : arguments) {
    const std::string_view a = argument;
    // A lone "-" or an empty argument is shorter than two characters and so counts as a file name.
    if (namesOnly || a.size() < 2 || a[0] != '-') {
      o.files.push_back(argument);
    } else if (a == "--") {
      namesOnly = true;
    } else if (a == "--help") {
      o.action = Options::Action::kHelp;
    } else if (a == "--version") {
      o.action = Options::Action::kVersion;
    } else if (a == "--no-warnings") {
      o.writer.noWarnings = true;
    } else if (a == "--werror") {
      o.writer.werror = true;
    } else if (a.substr(0, 9) == "--format=") {
      const std::string_view value = a.substr(9);
      if (value == "text") {
        o.writer.format = Format::kText;
      } else if (value == "json") {
        o.writer.format = Format::kJson;
      } else {
        parsed.error =
            "--format takes text or json, not \"" + std::string(value) + "\"";
        return parsed;
      }
    } else if (a.substr(0, 8) == "--graph=") {
      if (a.substr(8) != "dot") {
        parsed.error =
            "--graph takes dot, not \"" + std::string(a.substr(8)) + "\"";
        return parsed;
      }
      o.graph = true;
    } else {
      parsed.error = "unknown option " + argument;
      return parsed;
    }
  }
  return parsed;
}

}  // namespace zim::check
