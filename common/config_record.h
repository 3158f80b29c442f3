// SPDX-License-Identifier: MIT
// ConfigRecord: one line of the configuration file as read into a record
// area padded with blanks. Characters 1 to 8 are the RecordTag, compared
// byte for byte (letter case and the blank in character 8 count);
// characters 9 to 16, as they stand, are the record's name. This header
// holds the table of every tag literal of the suite.
//
// A ConfigRecord is a view: its tag and name are views of the area, to be
// read while the area holds the record. A name that must outlive the
// record is kept as a Name.

#ifndef COMMON_CONFIG_RECORD_H_
#define COMMON_CONFIG_RECORD_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "common/name.h"

namespace zim {

inline constexpr std::size_t kTagLength = 8;
inline constexpr std::size_t kNameLength = Name::kLength;

// The tags of the suite.
namespace tag {
inline constexpr std::string_view kProHeader = "ENTPRN: ";
inline constexpr std::string_view kDestination = "ENTDPR: ";
inline constexpr std::string_view kFurtherDestination = "EPRINM: ";
inline constexpr std::string_view kInitialPro = "INIPRO: ";
inline constexpr std::string_view kPrimaryPro = "PRIPRO: ";
inline constexpr std::string_view kMorePros = "MORPRO? ";
inline constexpr std::string_view kDataItem = "ENTDIN: ";
inline constexpr std::string_view kDatabase = "ENTDBN: ";
inline constexpr std::string_view kDatabaseRecord = "ENTDBR: ";
inline constexpr std::string_view kExpression = "ENTXPR: ";
inline constexpr std::string_view kItemUse = "ENTODN: ";
inline constexpr std::string_view kDisplayText = "DSPOUT: ";
inline constexpr std::string_view kLoopText = "LOPOUT: ";
inline constexpr std::string_view kAddItem = "ADDADI? ";
inline constexpr std::string_view kSeeOne = "SEEONE? ";

// Every tag above, in one list.
inline constexpr std::array<std::string_view, 15> kAll = {
    kProHeader,   kDestination, kFurtherDestination, kInitialPro,
    kPrimaryPro,  kMorePros,    kDataItem,           kDatabase,
    kDatabaseRecord, kExpression, kItemUse,          kDisplayText,
    kLoopText,    kAddItem,     kSeeOne,
};
}  // namespace tag

// A view of a record area of at least 16 characters (a LineFile's area(),
// never its shorter record()), so that a short line's name is padded with
// the blanks of the area.
class ConfigRecord {
 public:
  explicit ConfigRecord(std::string_view area) : area_(area) {}

  std::string_view tag() const { return area_.substr(0, kTagLength); }
  bool hasTag(std::string_view tagLiteral) const {
    return tag() == tagLiteral;
  }
  // Characters 9 to 16, blanks included.
  std::string_view name() const {
    return area_.substr(kTagLength, kNameLength);
  }
  // Characters 9 to the end of the area.
  std::string_view value() const { return area_.substr(kTagLength); }

 private:
  std::string_view area_;
};

}  // namespace zim

#endif  // COMMON_CONFIG_RECORD_H_
