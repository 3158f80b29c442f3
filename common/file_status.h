// SPDX-License-Identifier: MIT
// FileStatus: the two characters that every file and sort operation leaves
// behind. The first character decides: '0' success, '1' no next record,
// '2' invalid key. Every other status is fatal inside the library and never
// reaches a program.
//
// statusForError maps an operating-system error number to the status that
// the library reports for it.

#ifndef COMMON_FILE_STATUS_H_
#define COMMON_FILE_STATUS_H_

#include <string_view>

namespace zim {

class FileStatus {
 public:
  constexpr FileStatus() : code_{'0', '0'} {}
  constexpr FileStatus(char first, char second) : code_{first, second} {}

  static constexpr FileStatus ok() { return {'0', '0'}; }
  static constexpr FileStatus endOfData() { return {'1', '0'}; }
  static constexpr FileStatus duplicateKey() { return {'2', '2'}; }
  static constexpr FileStatus keyNotFound() { return {'2', '3'}; }
  static constexpr FileStatus keyedNoRoom() { return {'2', '4'}; }
  static constexpr FileStatus lineNoRoom() { return {'3', '4'}; }
  static constexpr FileStatus denied() { return {'9', '1'}; }
  static constexpr FileStatus notFound() { return {'9', '2'}; }
  static constexpr FileStatus badName() { return {'9', '4'}; }
  static constexpr FileStatus wrongMode() { return {'9', '5'}; }
  static constexpr FileStatus noMemory() { return {'9', '6'}; }
  static constexpr FileStatus ioError() { return {'9', '7'}; }

  constexpr char first() const { return code_[0]; }
  constexpr bool isOk() const { return code_[0] == '0'; }
  constexpr bool isEnd() const { return code_[0] == '1'; }
  constexpr bool isInvalidKey() const { return code_[0] == '2'; }
  std::string_view text() const { return {code_, 2}; }

  friend constexpr bool operator==(FileStatus a, FileStatus b) {
    return a.code_[0] == b.code_[0] && a.code_[1] == b.code_[1];
  }

 private:
  char code_[2];
};

// Which kind of file an error happened on: a full disk is "34" on a
// LineFile and "24" on a KeyedFile.
enum class FileKind { kLineFile, kKeyedFile, kSortFile };

// errno (positive) to status: ENOSPC, EDQUOT and EFBIG (the file-size
// limit) to "34" or "24"; EACCES, EPERM,
// EMFILE, ENFILE to "91"; ENOENT, ENOTDIR to "92"; ENAMETOOLONG to "94";
// ENOMEM to "96"; anything else to "97".
FileStatus statusForError(int error, FileKind kind);

}  // namespace zim

#endif  // COMMON_FILE_STATUS_H_
