// The two reorganizers differ only in the key that orders the PRO groups.
// A variant is a traits type that says how that key looks and how a PRO
// header sets it; the phases are written once in terms of `Variant`, which
// the build selects with ZIM_KEY_BY_NAME:
//
//   NameKey    (ZIMAREOR) the PRO's name, 8 characters
//   NumberKey  (ZIMPREOR) the PRO's sequenceNo, 5 digits
//
// SortEntry: textLength (4 digits, the line's length less 16, at least 0),
// sequenceKey, recordNo (5 digits, the record's ordinal modulo 100000) and
// the text, the line padded with blanks to at least 16 characters.

#ifndef REORG_VARIANT_H_
#define REORG_VARIANT_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/suite.h"
#include "reorg/pro_entry.h"

namespace zim::reorg {

struct NameKey {
  static constexpr std::size_t kKeyWidth = 8;
  static constexpr std::string_view kHeaderKey = "        ";
  static constexpr std::string_view kOrphanKey = "0       ";
  static constexpr std::string_view kTrailerKey =
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";

  // The key of a PRO group, into `key`: its name, or the OrphanKey when
  // the walk left the PRO unnumbered.
  static void putKey(const ProEntry& entry, char* key) {
    std::memcpy(key,
                entry.isNumbered() ? entry.proName().data() : kOrphanKey.data(),
                kKeyWidth);
  }
};

struct NumberKey {
  static constexpr std::size_t kKeyWidth = 5;
  static constexpr std::string_view kHeaderKey = "00001";
  static constexpr std::string_view kOrphanKey = "00000";
  static constexpr std::string_view kTrailerKey = "99999";

  static void putKey(const ProEntry& entry, char* key) {
    std::memcpy(key, entry.sequenceNo().data(), kKeyWidth);
  }
};

#if ZIM_KEY_BY_NAME
using Variant = NameKey;
#else
using Variant = NumberKey;
#endif

// Where the fields of a SortEntry lie for a variant.
template <typename V>
struct SortLayout {
  static constexpr std::size_t kTextLength = 0;
  static constexpr std::size_t kSequenceKey = 4;
  static constexpr std::size_t kRecordNo = kSequenceKey + V::kKeyWidth;
  static constexpr std::size_t kText = kRecordNo + 5;
  // The text is at least 16 characters and at most a whole line.
  static constexpr std::size_t kMinText = 16;
  static constexpr std::size_t kMaxText = suite::kReorganizerArea;
  // The sort file's declared lengths; an entry returned shorter than the
  // minimum is padded with blanks in the sort's area, which the output
  // side never reads past textLength.
  static constexpr std::size_t kMinLength = kText + kMinText + 1;
  static constexpr std::size_t kMaxLength = kText + kMaxText;
};

}  // namespace zim::reorg

#endif  // REORG_VARIANT_H_
