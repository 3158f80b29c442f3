// SPDX-License-Identifier: MIT
// ProPart: what the records of a configuration say about its PROs, kept
// in the order of the file with the line of every record that counts: the
// PRO groups (a header and its records up to the next header or trailer
// start), their destination records, the initial and primary PROs and the
// trailers ("MORPRO? " N up to the next header). It is built in the one
// pass over the file and holds the PRO part only, never the data, so that
// both a reorganization of the file and a reorganization of its output can
// be worked out from it.

#ifndef CHECK_PRO_PART_H_
#define CHECK_PRO_PART_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "check/name.h"
#include "common/config_record.h"

namespace zim::check {

struct NamedLine {
  Name name;
  std::uint32_t line;
};

// A destination record: it counts for the PRO whose header was read last,
// also when a trailer has begun since, though the trailer moves it.
struct Destination {
  Name name;
  std::uint32_t line;
  bool inTrailer;
  // The first group of the PRO it names, or -1 for none: known once end()
  // is done.
  std::int32_t pro = -1;
};

struct ProGroup {
  Name name;
  std::uint32_t line;         // of the header
  std::uint32_t records = 1;  // the header and its group, trailer not;
                              // known once the group has ended
  bool first = true;          // the first header of its name
  std::int32_t firstOfName = 0;  // the group of that first header
  // The destination records that count for it, once end() is done: all
  // destinations of the file lie in one table, each group's together.
  std::span<const Destination> destinations;
  std::uint32_t firstDestination = 0;  // in that table
};

// Where an "INIPRO: " record stands, which decides where a reorganization
// puts it.
enum class Place { kLeading, kGroup, kTrailer };

struct InitialRecord {
  Name name;
  std::uint32_t line;
  Place place;
  std::int32_t group;  // the group it stands in or after; -1 before any
  std::int32_t pro = -1;  // as a Destination's
};

class ProPart {
 public:
  // Whether take() must see a record whose area begins with `area`: every
  // other record only counts in its group, which end() works out from the
  // lines.
  static bool looksAt(std::string_view area);
  // The records of the file in turn that looksAt() accepts (any other is
  // passed over), with their line numbers.
  void take(const ConfigRecord& record, std::uint32_t line);
  // After the last record: `lines` records were read.
  void end(std::uint32_t lines);

  const std::vector<ProGroup>& groups() const { return groups_; }
  // Destination records in trailers before the first PRO header.
  const std::vector<Destination>& leadingDestinations() const {
    return leadingDestinations_;
  }
  const std::vector<InitialRecord>& initials() const { return initials_; }
  const std::vector<NamedLine>& primaries() const { return primaries_; }
  // The group of the first header of `name`, or -1.
  std::int32_t firstGroup(const Name& name) const;

 private:
  std::vector<ProGroup> groups_;
  std::vector<Destination> destinations_;  // of the groups, in file order
  std::vector<Destination> leadingDestinations_;
  std::vector<InitialRecord> initials_;
  std::vector<NamedLine> primaries_;
  std::unordered_map<Name, std::int32_t, NameHash> firstGroup_;
  bool inTrailer_ = false;
  // The group's records are the lines up to `line`, which ends it.
  void endGroup(std::uint32_t line);
};

}  // namespace zim::check

#endif  // CHECK_PRO_PART_H_
