// InitialProTable: the names of the initial PROs, one per "INIPRO: "
// record in file order, duplicates kept. The table grows with the records,
// so no initial PRO is ever dropped, however many the configuration lists.

#ifndef REORG_INITIAL_PRO_TABLE_H_
#define REORG_INITIAL_PRO_TABLE_H_

#include <cstddef>
#include <vector>

#include "common/name.h"

namespace zim::reorg {

class InitialProTable {
 public:
  void append(const Name& name) { names_.push_back(name); }
  std::size_t count() const { return names_.size(); }
  // Entry 0 to count() - 1.
  const Name& name(std::size_t index) const { return names_[index]; }

 private:
  std::vector<Name> names_;
};

}  // namespace zim::reorg

#endif  // REORG_INITIAL_PRO_TABLE_H_
