// SPDX-License-Identifier: MIT
// KeyedFile: a work file of fixed-length records with one unique key, a run
// of bytes at a fixed offset, ordered as unsigned bytes.
//
// On disk the records lie in the order they were added. An index in memory
// (KeyIndex: key to slot, and the keys' order) gives every operation O(1)
// cost and no scan of the file. A record cache keeps the records as well,
// up to RecordCache::kLimitBytes of them, so reading costs no system call
// and writing none until the changes are written back, in large writes, at
// the close. A record the cache cannot hold is written at once, and read
// back against a check value kept for it. A full disk shows at the
// operation that meets it or at the close (status "24").
//
// The file is held from its open until the object goes or release(): the
// descriptor stays open and locked across a close, and a reopen for Update
// uses it again without opening the file by name, so a close and a reopen
// (the way a scan restarts from the lowest key) cost nothing. The file is
// this run's alone: a file that another run holds is refused at the open
// with "91", and a file changed under the run (another size, other times
// than the run left, a record that does not read back as written) ends the
// run with "97", as a damaged file. Every lack of memory ends the run with
// "96".
//
// Output creates the file afresh (createWorkFile): it replaces a file of
// that name that no run holds, and never follows a symbolic link planted
// there.

#ifndef COMMON_KEYED_FILE_H_
#define COMMON_KEYED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/file_control.h"
#include "common/key_index.h"
#include "common/record_cache.h"

namespace zim {

class KeyedFile : public FileControl {
 public:
  KeyedFile(Run& run, Binding binding, std::size_t recordLength,
            std::size_t keyOffset, std::size_t keyLength,
            std::size_t cacheBytes = RecordCache::kLimitBytes);
  ~KeyedFile() override;

  // Output (a new, empty file) or Update (an existing file; the position
  // is before the lowest key).
  FileStatus openFile(OpenMode mode, CallSite site = CallSite::current());
  // Output or Update: adds the record; "22" when its key is present.
  FileStatus writeRecord(const char* record,
                         CallSite site = CallSite::current());
  // Update: the record after the position, into `record`; "10" at the end.
  FileStatus readNext(char* record, CallSite site = CallSite::current());
  // Update: the record whose key is the key in `record`; "23" if none.
  FileStatus readByKey(char* record, CallSite site = CallSite::current());
  // Update: the same status and position as readByKey, for a caller that
  // only asks whether the key is present: a record held in memory is not
  // copied, and `record` then keeps what it had.
  FileStatus findByKey(char* record, CallSite site = CallSite::current());
  // Update: replaces the record with the key in `record`; "23" if none.
  FileStatus rewriteRecord(const char* record,
                           CallSite site = CallSite::current());
  // Writes back every change; the file stays held.
  FileStatus closeFile(CallSite site = CallSite::current());
  // Closed: lets the file go (its descriptor and its lock), as after the
  // file has been deleted by name.
  void release();

  void closeAtStop(const CallSite& site) override;

  // The bytes from the start of the file that the records of the cache
  // cover: while this object holds the file it reads none of them from
  // the file, since every record there is held.
  std::int64_t cachedBytes() const {
    return cache_ ? static_cast<std::int64_t>(cache_->count()) *
                        static_cast<std::int64_t>(recordLength_)
                  : 0;
  }

 private:
  std::string_view keyOf(const char* record) const {
    return {record + keyOffset_, keyLength_};
  }
  void requireMode(bool allowed, const CallSite& site);
  void loadFile(const CallSite& site);
  void readSlot(std::uint32_t slot, char* record, const CallSite& site);
  // A record that the cache does not hold, from the file, checked.
  void readFromFile(std::uint32_t slot, char* record, const CallSite& site);
  // readByKey, and with `copyHeld` false findByKey: a record the cache
  // holds is left there.
  FileStatus positionByKey(char* record, bool copyHeld, const CallSite& site);
  // The cache's copy of `slot`, held now if it is the next slot and can
  // be; nullptr when the record lives in the file only.
  char* holdCopy(std::uint32_t slot);
  void putSlot(std::uint32_t slot, const char* record, const CallSite& site);
  void setCheck(std::uint32_t slot, const char* record, const CallSite& site);
  void writeThrough(std::uint32_t slot, const char* record,
                    const CallSite& site);
  void writeAt(std::int64_t offset, const char* bytes, std::size_t size,
               const CallSite& site);
  std::uint64_t checkValue(const char* record) const;
  // The file must be as this object left it; then what it is now is what
  // the next check expects.
  void expectUnchanged(const CallSite& site);
  void noteFile(const CallSite& site);
  [[noreturn]] void failError(int error, const CallSite& site);

  std::size_t recordLength_;
  std::size_t keyOffset_;
  std::size_t keyLength_;
  std::size_t cacheBytes_;
  int fd_ = -1;      // the file held, or -1
  FileInfo left_;    // the file as this object last left it

  KeyIndex index_;
  std::unique_ptr<RecordCache> cache_;
  // Check values of the records the cache does not hold, from slot
  // cache_->count() on.
  std::unique_ptr<std::uint64_t[]> checks_;
  std::size_t checkCapacity_ = 0;

  bool beforeFirst_ = true;  // the position: before the lowest key, or
  std::uint32_t positionSlot_ = 0;  // at the key of this slot
};

// Deletes the file named by `nameField` up to its first blank or NUL byte.
// ReturnCode becomes 0, or 2 (file not found), 3 (path not found) or 5
// (access denied). It never ends the run.
void deleteFile(Run& run, std::string_view nameField);

}  // namespace zim

#endif  // COMMON_KEYED_FILE_H_
