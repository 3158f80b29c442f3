// SPDX-License-Identifier: MIT
// createWorkFile: a work file made afresh under its fixed name in the
// current directory and held by this run until it closes the descriptor.
//
// A run holds each of its work files by an exclusive advisory lock on the
// open file, taken before anything is removed or emptied. A file found
// under the name is replaced only under its lock, while the name still
// leads to it: so only when no run holds it (a file left by an earlier
// run that ended early), and never after another run has put its own new
// file in its place. A file that another run holds, or may hold (one that
// this user cannot open, and so cannot lock), is left as it is, and the
// caller is refused with EACCES, so that two runs in one directory never
// share a work file, nor remove each other's. The file is created
// exclusively and never through a symbolic link planted under the name.
//
// A run that holds a work file keeps its descriptor and never opens the
// file by name again; it removes the name while it still holds the lock.

#ifndef COMMON_WORK_FILE_H_
#define COMMON_WORK_FILE_H_

#include <string>

#include "common/platform.h"

namespace zim {

// The new file's descriptor, open for reading and writing and locked; or
// the negated errno of the step that failed, -EACCES when another run
// holds the file.
int createWorkFile(Platform& platform, const std::string& path);

}  // namespace zim

#endif  // COMMON_WORK_FILE_H_
