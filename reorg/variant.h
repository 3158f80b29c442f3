// SPDX-License-Identifier: MIT
// The two reorganizers differ only in the key that orders the PRO groups.
// A variant is a traits type that says how that key looks and how a PRO
// header sets it, and names its program; the phases that depend on the key
// are templates on the variant, and each program names its own:
//
//   NameKey    (ZIMAREOR) the PRO's name, 8 characters
//   NumberKey  (ZIMPREOR) the PRO's sequenceNo, 5 digits
//
// There is no default: a run that does not name its variant does not
// compile. SortEntry<V> is what the variant's resequencing sort holds: a
// LineBatch under the variant's key, declared as long as a single line
// with its key, record number and length digits would be, so that the
// sort's least budget is that of one such line.

#ifndef REORG_VARIANT_H_
#define REORG_VARIANT_H_

#include <concepts>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/line_batch.h"
#include "common/name.h"
#include "common/suite.h"
#include "reorg/pro_entry.h"

namespace zim::reorg {

struct NameKey {
  static constexpr Name kProgram = suite::kZimareor;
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
  static constexpr Name kProgram = suite::kZimpreor;
  static constexpr std::size_t kKeyWidth = 5;
  static constexpr std::string_view kHeaderKey = "00001";
  static constexpr std::string_view kOrphanKey = "00000";
  static constexpr std::string_view kTrailerKey = "99999";

  static void putKey(const ProEntry& entry, char* key) {
    std::memcpy(key, entry.sequenceNo().data(), kKeyWidth);
  }
};

template <typename V>
concept Variant = requires(const ProEntry& entry, char* key) {
  { V::kProgram } -> std::convertible_to<Name>;
  { V::kKeyWidth } -> std::convertible_to<std::size_t>;
  { V::kHeaderKey } -> std::convertible_to<std::string_view>;
  { V::kOrphanKey } -> std::convertible_to<std::string_view>;
  { V::kTrailerKey } -> std::convertible_to<std::string_view>;
  V::putKey(entry, key);
} && V::kHeaderKey.size() == V::kKeyWidth &&
     V::kOrphanKey.size() == V::kKeyWidth &&
     V::kTrailerKey.size() == V::kKeyWidth;

template <Variant V>
struct SortEntry {
  using Batch = LineBatch<V::kKeyWidth>;
  static constexpr std::size_t kMaxText = suite::kReorganizerArea;
  static constexpr std::size_t kMinLength = Batch::kMinLength;
  // 4 length digits, the key, 5 record-number digits and the longest line.
  static constexpr std::size_t kMaxLength = 4 + V::kKeyWidth + 5 + kMaxText;
  static_assert(Batch::kMinLength + kMaxText <= kMaxLength);
};

}  // namespace zim::reorg

#endif  // REORG_VARIANT_H_
