// KeyedFile: a work file of fixed-length records with one unique key, a run
// of bytes at a fixed offset, ordered as unsigned bytes.
//
// On disk the records lie in the order they were added; an index in memory
// (key to slot) gives every operation O(log n) cost and no scan of the
// file. A record cache keeps a copy of the records as well (up to
// RecordCache::kLimitBytes of them), so a read costs no system call; every
// write still goes to the file at once, so the file always holds what was
// written and a full disk shows at the write that meets it. The index and
// the cache live as long as the KeyedFile, so a close and a reopen for
// Update (the way a scan restarts from the lowest key) cost nothing while
// the file on disk is the one this object closed: the same file, size and
// times. Any other file is read afresh.
//
// Output creates the file afresh, removing an old file of that name and
// creating the new one exclusively, so a symbolic link planted under the
// work-file name is never followed.

#ifndef COMMON_KEYED_FILE_H_
#define COMMON_KEYED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_control.h"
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
  // Update: replaces the record with the key in `record`; "23" if none.
  FileStatus rewriteRecord(const char* record,
                           CallSite site = CallSite::current());
  FileStatus closeFile(CallSite site = CallSite::current());

  void closeAtStop(const CallSite& site) override;

 private:
  using Index = std::map<std::string, std::uint32_t, std::less<>>;

  std::string_view keyOf(const char* record) const {
    return {record + keyOffset_, keyLength_};
  }
  bool sameFile(const FileInfo& info) const;
  bool loadIndex(const CallSite& site);
  void readSlot(std::uint32_t slot, char* record, const CallSite& site);
  void writeSlot(std::uint32_t slot, const char* record, const CallSite& site);

  std::size_t recordLength_;
  std::size_t keyOffset_;
  std::size_t keyLength_;
  int fd_ = -1;

  Index index_;              // key to slot on disk
  RecordCache cache_;        // copies of the records, by slot
  std::uint32_t slots_ = 0;  // records on disk; the next write's slot
  bool indexValid_ = false;  // index_ and cache_ describe indexedFile_
  FileInfo indexedFile_;     // the file as this object last left it

  bool beforeFirst_ = true;  // the position: before the lowest key, or
  std::string positionKey_;  // at this key
};

// Deletes the file named by `nameField` up to its first blank or NUL byte.
// ReturnCode becomes 0, or 2 (file not found), 3 (path not found) or 5
// (access denied). It never ends the run.
void deleteFile(Run& run, std::string_view nameField);

}  // namespace zim

#endif  // COMMON_KEYED_FILE_H_
