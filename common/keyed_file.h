// KeyedFile: a work file of fixed-length records with one unique key, a run
// of bytes at a fixed offset, ordered as unsigned bytes.
//
// On disk the records lie in the order they were added; an index in memory
// (key to slot) gives every operation O(log n) cost and no scan of the
// file. The index lives as long as the KeyedFile, so a close and a reopen
// for Update (the way a scan restarts from the lowest key) cost nothing
// while the file on disk is the one this object last had open.
//
// Output creates the file afresh, removing an old file of that name and
// creating the new one exclusively, so a symbolic link planted under the
// work-file name is never followed.

#ifndef COMMON_KEYED_FILE_H_
#define COMMON_KEYED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/file_control.h"

namespace zim {

class KeyedFile : public FileControl {
 public:
  KeyedFile(Run& run, Binding binding, std::size_t recordLength,
            std::size_t keyOffset, std::size_t keyLength);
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

  std::size_t recordLength() const { return recordLength_; }
  void closeAtStop() override;

 private:
  std::string_view keyOf(const char* record) const {
    return {record + keyOffset_, keyLength_};
  }
  bool loadIndex(const CallSite& site);
  void readSlot(std::uint32_t slot, char* record, const CallSite& site);
  void writeSlot(std::uint32_t slot, const char* record, const CallSite& site);

  std::size_t recordLength_;
  std::size_t keyOffset_;
  std::size_t keyLength_;
  std::string path_;
  int fd_ = -1;

  std::map<std::string, std::uint32_t> index_;  // key to slot on disk
  std::uint32_t slots_ = 0;  // records on disk; the next write's slot
  bool indexValid_ = false;
  FileInfo indexedFile_;  // the file the index describes

  bool beforeFirst_ = true;  // the position: before the lowest key, or
  std::string positionKey_;  // at this key
};

// Deletes the file named by `nameField` up to its first blank or NUL byte.
// ReturnCode becomes 0, or 2 (file not found), 3 (path not found) or 5
// (access denied). It never ends the run.
void deleteFile(Run& run, std::string_view nameField);

}  // namespace zim

#endif  // COMMON_KEYED_FILE_H_
