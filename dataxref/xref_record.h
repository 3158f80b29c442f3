// SPDX-License-Identifier: MIT
// XrefRecord: the 21-character sort record of the data-item cross
// reference. One is released for every definition of a data item (one per
// section) and for every reference to one. The sort key is the whole
// record, so records come back ordered by section, data item, user and
// number, and records equal in all 21 characters are identical.
//
//   character 1       section: '0' PRONAME, '1' USEDINDI, '2' DBRECORD
//   characters 2-9    dataItem: the data item defined or referenced
//   characters 10-17  user: a PRO, data-item or database-record name;
//                     blanks in a definition record
//   characters 18-21  num: the item's number in a definition record,
//                     "SPCL" for a special name, else blanks

#ifndef DATAXREF_XREF_RECORD_H_
#define DATAXREF_XREF_RECORD_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/name.h"

namespace zim::dataxref {

inline constexpr std::size_t kXrefLength = 21;
inline constexpr std::size_t kNumLength = 4;
inline constexpr std::string_view kBlankNum = "    ";
inline constexpr std::string_view kSpecialMark = "SPCL";

inline constexpr char kPronameSection = '0';
inline constexpr char kUsedInSection = '1';
inline constexpr char kDbRecordSection = '2';

// A read-only view of a 21-character record.
class XrefRecord {
 public:
  explicit XrefRecord(const char* record) : record_(record) {}

  char section() const { return record_[0]; }
  Name dataItem() const { return Name({record_ + 1, Name::kLength}); }
  Name user() const { return Name({record_ + 9, Name::kLength}); }
  std::string_view num() const { return {record_ + 17, kNumLength}; }

 private:
  const char* record_;
};

// Builds a record in `area` (21 characters); `num` is 4 characters.
inline void putXrefRecord(char* area, char section, const Name& dataItem,
                          const Name& user, std::string_view num) {
  area[0] = section;
  std::memcpy(area + 1, dataItem.data(), Name::kLength);
  std::memcpy(area + 9, user.data(), Name::kLength);
  std::memcpy(area + 17, num.data(), kNumLength);
}

}  // namespace zim::dataxref

#endif  // DATAXREF_XREF_RECORD_H_
