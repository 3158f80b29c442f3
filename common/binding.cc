// SPDX-License-Identifier: MIT

#include "common/binding.h"

namespace zim {

namespace {

// Finds a file's name value and takes it apart. lookUpBinding gives the raw value, from the
// literal itself or from the environment, and parseFileName splits a value of that form into path,
// last component and options. The option parsing moves one index over the group, past each part it
// accepts, so a line file's group is good only if the index ends at its size. Failures come back
// as a status in the result.
bool isNameEnd(char c) {
  // Without the cast, bytes above 0x7F would be negative where char is signed, and would end the
  // name like blanks.
  unsigned char u = static_cast<unsigned char>(c);
  return u <= ' ' || u == 0x7F || c == '[';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Reads a run of decimal digits at `group[*i]`; false when there is none or
// the value is out of range.
bool readNumber(std::string_view group, std::size_t* i, std::size_t* value) {
  std::size_t start = *i;
  std::size_t v = 0;
  while (*i < group.size() && isDigit(group[*i])) {
    v = v * 10 + static_cast<std::size_t>(group[*i] - '0');
    // Checked at each digit, so the value can't overflow however long the run is: 65535 passes,
    // 65536 fails.
    if (v > 0xFFFF) return false;
    ++*i;
  }
  *value = v;
  return *i > start;
}

// "[" format-letter? length? (":" buffer-size)? "]", the brackets removed.
bool parseLineOptions(std::string_view group, FileName* out) {
  std::size_t i = 0;
  if (i < group.size() && !isDigit(group[i]) && group[i] != ':') {
    switch (lower(group[i])) {
      case 't': out->format = LineFormat::kText; break;
      case 'n': out->format = LineFormat::kNoCompression; break;
      case 'u': out->format = LineFormat::kKeepBlanks; break;
      default: return false;
    }
    ++i;
  }
  if (i < group.size() && isDigit(group[i])) {
    std::size_t length = 0;
    // An explicit zero is refused, since a maxLength of 0 already means that no length was given.
    if (!readNumber(group, &i, &length) || length == 0) return false;
    out->maxLength = length;
  }
  if (i < group.size() && group[i] == ':') {
    ++i;
    std::size_t bufferSize = 0;  // the library chooses its own buffers
    if (!readNumber(group, &i, &bufferSize)) return false;
  }
  // Anything left over makes the group bad: in "nn" the second n is neither a digit nor a colon.
  return i == group.size();
}

// Letters each followed by digits, ":" separators ignored; "X" stands alone
// and has no effect. No tuning letter is known, so only "X" is accepted.
bool parseKeyedOptions(std::string_view group) {
  for (char c : group) {
    if (c == ':' || c == 'X' || c == 'x') continue;
    return false;
  }
  return true;
}

}  // namespace

FileName parseFileName(std::string_view value, FileKind kind) {
  FileName out;
  std::size_t end = 0;
  while (end < value.size() && !isNameEnd(value[end])) ++end;
  std::string_view name = value.substr(0, end);
  if (name.empty()) {
    out.status = FileStatus::badName();
    return out;
  }
  for (char c : name) {
    if (c == '*' || c == '?') {
      out.status = FileStatus::badName();
      return out;
    }
  }
  // Only a bracket that touches the name opens a group; after a blank it is ignored with the rest
  // of the value.
  if (end < value.size() && value[end] == '[') {
    std::size_t close = value.find(']', end);
    if (close == std::string_view::npos) {
      out.status = FileStatus::badName();
      return out;
    }
    std::string_view group = value.substr(end + 1, close - end - 1);
    bool good = kind == FileKind::kLineFile ? parseLineOptions(group, &out)
                                            : parseKeyedOptions(group);
    if (!good) {
      // A group can fail after part of it was stored, as "nn" does once the format is set, so the
      // options go back to their defaults.
      out = FileName{};
      out.status = FileStatus::badName();
      return out;
    }
  }
  out.path = std::string(name);
  std::size_t slash = name.rfind('/');
  out.boundName = std::string(
      slash == std::string_view::npos ? name : name.substr(slash + 1));
  out.status = FileStatus::ok();
  return out;
}

BindingValue lookUpBinding(Platform& platform, const Binding& binding) {
  if (!binding.isEnvironment()) {
    return {FileStatus::ok(), std::string(binding.text())};
  }
  std::string_view variable = binding.text();
  if (auto value = platform.getenv(variable)) {
    return {FileStatus::ok(), *value};
  }
  std::size_t dash = variable.rfind('-');
  // "UT-S-DDIN" is tried whole, then as "DDIN"; the middle form "S-DDIN" is never tried.
  if (dash != std::string_view::npos) {
    if (auto value = platform.getenv(variable.substr(dash + 1))) {
      return {FileStatus::ok(), *value};
    }
  }
  return {FileStatus::notFound(), {}};
}

}  // namespace zim
