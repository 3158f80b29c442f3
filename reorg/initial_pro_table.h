// InitialProTable: the names of the initial PROs, one per "INIPRO: "
// record in file order, duplicates kept. The table grows with the records,
// so no initial PRO is ever dropped, however many the configuration lists.

#ifndef REORG_INITIAL_PRO_TABLE_H_
#define REORG_INITIAL_PRO_TABLE_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/config_record.h"

namespace zim::reorg {

class InitialProTable {
 public:
  void append(std::string_view name) {
    Name slot;
    std::memcpy(slot.data(), name.data(), kNameLength);
    names_.push_back(slot);
  }
  std::size_t count() const { return names_.size(); }
  // Entry 0 to count() - 1.
  std::string_view name(std::size_t index) const {
    return {names_[index].data(), kNameLength};
  }

 private:
  using Name = std::array<char, kNameLength>;
  std::vector<Name> names_;
};

}  // namespace zim::reorg

#endif  // REORG_INITIAL_PRO_TABLE_H_
