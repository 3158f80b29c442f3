// SPDX-License-Identifier: MIT
// InitialProTable: the names of the initial PROs, one per "INIPRO: "
// record in file order, duplicates kept. The table grows with the records,
// so no initial PRO is ever dropped, however many the configuration lists;
// it grows without exceptions, and tells when there is no memory for one
// more name.

#ifndef REORG_INITIAL_PRO_TABLE_H_
#define REORG_INITIAL_PRO_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "common/name.h"

namespace zim::reorg {

class InitialProTable {
 public:
  // False, and the table unchanged, when there is no memory for `name`.
  bool append(const Name& name) {
    if (count_ == capacity_) {
      std::size_t capacity = capacity_ == 0 ? 128 : capacity_ * 2;
      std::unique_ptr<Name[]> names(new (std::nothrow) Name[capacity]);
      if (!names) return false;
      std::copy_n(names_.get(), count_, names.get());
      names_ = std::move(names);
      capacity_ = capacity;
    }
    names_[count_++] = name;
    return true;
  }
  std::size_t count() const { return count_; }
  // Entry 0 to count() - 1.
  const Name& name(std::size_t index) const { return names_[index]; }

 private:
  std::unique_ptr<Name[]> names_;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zim::reorg

#endif  // REORG_INITIAL_PRO_TABLE_H_
