// SPDX-License-Identifier: MIT
// MachineMemory: what the system lets this process take, as the sort's
// default budget needs to know it: the machine's physical memory; the
// memory limit of the process's control group (cgroup v2 memory.max, or
// v1 memory.limit_in_bytes, the least of the group's and of every group
// above it); and what each resource limit leaves free now, that is the
// address-space limit (RLIMIT_AS) less the address space in use and the
// data limit (RLIMIT_DATA) less the data in use (VmSize and VmData of
// /proc/self/status). Everything is read through the platform; a figure
// the system does not give is kNoLimit.

#ifndef COMMON_SORT_MACHINE_MEMORY_H_
#define COMMON_SORT_MACHINE_MEMORY_H_

#include <cstdint>

#include "common/platform.h"

namespace zim {

struct MachineMemory {
  std::uint64_t physical = kNoLimit;
  std::uint64_t groupLimit = kNoLimit;
  std::uint64_t addressSpaceFree = kNoLimit;
  std::uint64_t dataFree = kNoLimit;

  static MachineMemory of(Platform& platform);
};

}  // namespace zim

#endif  // COMMON_SORT_MACHINE_MEMORY_H_
