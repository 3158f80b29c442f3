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

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/suite.h"

namespace zim::dataxref {

inline constexpr std::size_t kXrefLength = 21;
inline constexpr std::size_t kItemNameLength = 8;
inline constexpr std::size_t kNumLength = 4;

inline constexpr std::string_view kBlankName = suite::kBlankName.view();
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
  std::string_view dataItem() const { return {record_ + 1, kItemNameLength}; }
  std::string_view user() const { return {record_ + 9, kItemNameLength}; }
  std::string_view num() const { return {record_ + 17, kNumLength}; }

 private:
  const char* record_;
};

// Builds a record in `area` (21 characters). `dataItem` and `user` are cut
// to 8 characters and padded with blanks; `num` is 4 characters.
inline void putXrefRecord(char* area, char section, std::string_view dataItem,
                          std::string_view user, std::string_view num) {
  std::memset(area, ' ', kXrefLength);
  area[0] = section;
  dataItem = dataItem.substr(0, std::min(dataItem.size(), kItemNameLength));
  user = user.substr(0, std::min(user.size(), kItemNameLength));
  num = num.substr(0, std::min(num.size(), kNumLength));
  std::memcpy(area + 1, dataItem.data(), dataItem.size());
  std::memcpy(area + 9, user.data(), user.size());
  std::memcpy(area + 17, num.data(), num.size());
}

}  // namespace zim::dataxref

#endif  // DATAXREF_XREF_RECORD_H_
