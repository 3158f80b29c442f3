// SPDX-License-Identifier: MIT
// Console lines of the reorganizer. A progress line is ESC, a text that
// begins with "[1A" (cursor up, so that it overwrites the line above), a
// name and a run of blanks; lines that must stay on the screen leave out
// the ESC. Each line is shown in one piece, ended by CR LF.

#ifndef REORG_PROGRESS_H_
#define REORG_PROGRESS_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/console.h"
#include "common/name.h"

namespace zim::reorg {

// Shows `text`, then `name`, then `blanks` blanks, as one line.
inline void showNamedLine(Console& console, std::string_view text,
                          const Name& name, std::size_t blanks) {
  std::array<char, 128> line;
  std::size_t size = 0;
  std::memcpy(line.data(), text.data(), text.size());
  size += text.size();
  std::memcpy(line.data() + size, name.data(), Name::kLength);
  size += Name::kLength;
  std::memset(line.data() + size, ' ', blanks);
  size += blanks;
  console.showLine({line.data(), size});
}

}  // namespace zim::reorg

#endif  // REORG_PROGRESS_H_
