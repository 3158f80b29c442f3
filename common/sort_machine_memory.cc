// SPDX-License-Identifier: MIT

#include "common/sort_machine_memory.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace zim {

namespace {

// The decimal number at the start of `text` after blanks; nullopt when
// there is none.
std::optional<std::uint64_t> leadingNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  // The npos test has to come first, since text[i] needs a real index. Text such as "max\n" stops
  // here, and groupLimit takes the nullopt as no limit at that level.
  if (i == std::string_view::npos || text[i] < '0' || text[i] > '9') {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // True exactly when value * 10 + digit would pass kNoLimit, so an oversized figure ends as
    // kNoLimit instead of wrapping round to a small one.
    if (value > (kNoLimit - digit) / 10) return kNoLimit;
    value = value * 10 + digit;
  }
  return value;
}

// The kB figure of the line "`field`: N kB" of /proc/self/status, in bytes.
std::optional<std::uint64_t> statusBytes(std::string_view status,
                                         std::string_view field) {
  for (std::size_t at = 0; at < status.size();) {
    std::size_t end = status.find('\n', at);
    if (end == std::string_view::npos) end = status.size();
    std::string_view line = status.substr(at, end - at);
    // The line must be longer than the field name for the colon's index to exist, and the colon
    // keeps a field from matching a longer name that begins with it.
    if (line.size() > field.size() && line.substr(0, field.size()) == field &&
        line[field.size()] == ':') {
      std::optional<std::uint64_t> kb =
          leadingNumber(line.substr(field.size() + 1));
      // Tested before multiplying, which could otherwise wrap. freeUnder counts a nullopt as
      // nothing in use.
      if (!kb || *kb > kNoLimit / 1024) return std::nullopt;
      return *kb * 1024;
    }
    at = end + 1;
  }
  return std::nullopt;
}

// What `limit` leaves free when `used` is in use; kNoLimit for no limit.
std::uint64_t freeUnder(std::uint64_t limit, std::optional<std::uint64_t> used) {
  // Must precede the subtraction, which would turn "no limit" into a finite figure.
  if (limit == kNoLimit) return kNoLimit;
  std::uint64_t inUse = used.value_or(0);
  // Use can exceed the limit; that leaves 0 rather than a wrapped, huge difference.
  return limit > inUse ? limit - inUse : 0;
}

// The least limit of the groups from `directory` up to `root`, each in its
// file `limitFile` ("max", no limit, or a number of bytes).
std::uint64_t groupLimit(Platform& platform, const std::string& root,
                         std::string directory, const char* limitFile) {
  std::uint64_t least = kNoLimit;
  for (;;) {
    std::optional<std::string> limit =
        platform.readSmallFile(directory + "/" + limitFile);
    if (limit) {
      if (std::optional<std::uint64_t> bytes = leadingNumber(*limit)) {
        least = std::min(least, *bytes);
      }
    }
    // The root's own file is read before the loop ends. For /jobs/batch the directories are
    // /sys/fs/cgroup/jobs/batch, /sys/fs/cgroup/jobs and /sys/fs/cgroup; the max below keeps the
    // cut from going above the root.
    if (directory.size() <= root.size()) break;
    directory.resize(std::max(directory.rfind('/'), root.size()));
  }
  return least;
}

std::uint64_t controlGroupLimit(Platform& platform) {
  std::optional<std::string> groups = platform.readSmallFile("/proc/self/cgroup");
  if (!groups) return kNoLimit;
  std::uint64_t least = kNoLimit;
  std::string_view text = *groups;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // "id:controllers:path"
    std::string_view line = text.substr(at, end - at);
    // Advanced before the checks, so that each continue below moves on to the next line.
    at = end + 1;
    std::size_t first = line.find(':');
    std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
      continue;
    }
    std::string_view id = line.substr(0, first);
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string path(line.substr(second + 1));
    // Otherwise the root directory would get a trailing slash, look longer than `root` and be read
    // twice.
    if (path == "/") path.clear();
    if (id == "0" && controllers.empty()) {
      const std::string root = "/sys/fs/cgroup";
      least = std::min(least,
                       groupLimit(platform, root, root + path, "memory.max"));
      continue;
    }
    // The added commas make "memory" match only as a whole name, wherever it stands: "cpu,memory"
    // becomes ",cpu,memory,".
    std::string list = "," + std::string(controllers) + ",";
    if (list.find(",memory,") != std::string::npos) {
      const std::string root = "/sys/fs/cgroup/memory";
      least = std::min(least, groupLimit(platform, root, root + path,
                                         "memory.limit_in_bytes"));
    }
  }
  return least;
}

}  // namespace

MachineMemory MachineMemory::of(Platform& platform) {
  MachineMemory memory;
  // A physical size of 0 counts as unknown and leaves the field at kNoLimit.
  if (std::uint64_t physical = platform.physicalMemory(); physical != 0) {
    memory.physical = physical;
  }
  std::uint64_t addressLimit = platform.resourceLimit(ResourceLimit::kAddressSpace);
  std::uint64_t dataLimit = platform.resourceLimit(ResourceLimit::kData);
  // The status file is needed only to subtract use from a limit; with neither limit set, both free
  // figures keep their kNoLimit default.
  if (addressLimit != kNoLimit || dataLimit != kNoLimit) {
    std::optional<std::string> status =
        platform.readSmallFile("/proc/self/status");
    std::string_view text = status ? std::string_view(*status) : "";
    memory.addressSpaceFree =
        freeUnder(addressLimit, statusBytes(text, "VmSize"));
    memory.dataFree = freeUnder(dataLimit, statusBytes(text, "VmData"));
  }
  // This is the limit itself, with the group's current use not subtracted, unlike the two figures
  // above.
  memory.groupLimit = controlGroupLimit(platform);
  return memory;
}

}  // namespace zim
