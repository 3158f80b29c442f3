#include "common/keyed_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace zim {

KeyedFile::KeyedFile(Run& run, Binding binding, std::size_t recordLength,
                     std::size_t keyOffset, std::size_t keyLength,
                     std::size_t cacheBytes)
    : FileControl(run, FileKind::kKeyedFile, binding),
      recordLength_(recordLength),
      keyOffset_(keyOffset),
      keyLength_(keyLength),
      cache_(recordLength, cacheBytes) {}

KeyedFile::~KeyedFile() {
  if (fd_ >= 0) run_.platform().close(fd_);
}

FileStatus KeyedFile::openFile(OpenMode mode, CallSite site) {
  if (isOpen() || (mode != OpenMode::kOutput && mode != OpenMode::kUpdate)) {
    fail(FileStatus::wrongMode(), site);
  }
  FileName name = bind(site);
  Platform& platform = run_.platform();
  if (mode == OpenMode::kOutput) {
    int rc = platform.unlink(name.path);
    if (rc < 0 && rc != -ENOENT) fail(statusForError(-rc, kind_), site);
  }
  FileInfo info;
  int fd = openChecked(name.path,
                       mode == OpenMode::kOutput
                           ? OpenIntent::kReadWriteCreateExclusive
                           : OpenIntent::kReadWrite,
                       &info, site);
  fd_ = fd;
  beforeFirst_ = true;
  positionKey_.clear();
  markOpen(mode, site);
  if (mode == OpenMode::kOutput) {
    index_.clear();
    cache_.clear();
    slots_ = 0;
    indexValid_ = true;
  } else if (!indexValid_ || !sameFile(info)) {
    if (!loadIndex(site)) fail(FileStatus::ioError(), site);  // torn
  }
  return finish(FileStatus::ok(), site);
}

bool KeyedFile::sameFile(const FileInfo& info) const {
  return info.device == indexedFile_.device &&
         info.inode == indexedFile_.inode && info.size == indexedFile_.size &&
         info.modified == indexedFile_.modified &&
         info.changed == indexedFile_.changed;
}

bool KeyedFile::loadIndex(const CallSite& site) {
  index_.clear();
  cache_.clear();
  slots_ = 0;
  indexValid_ = false;
  constexpr std::size_t kChunkRecords = 256;
  std::unique_ptr<char[]> chunk(
      new (std::nothrow) char[recordLength_ * kChunkRecords]);
  if (!chunk) fail(FileStatus::noMemory(), site);
  std::int64_t offset = 0;
  for (;;) {
    long n = run_.platform().pread(fd_, chunk.get(),
                                   recordLength_ * kChunkRecords, offset);
    if (n < 0) fail(statusForError(static_cast<int>(-n), kind_), site);
    if (n == 0) break;
    if (static_cast<std::size_t>(n) % recordLength_ != 0) return false;
    std::size_t count = static_cast<std::size_t>(n) / recordLength_;
    // A key found twice keeps its first record, as writeRecord would.
    for (std::size_t i = 0; i < count; ++i) {
      const char* record = chunk.get() + i * recordLength_;
      index_.emplace(std::string(keyOf(record)), slots_);
      cache_.store(slots_++, record);
    }
    offset += n;
  }
  indexValid_ = true;
  return true;
}

void KeyedFile::readSlot(std::uint32_t slot, char* record,
                         const CallSite& site) {
  if (const char* copy = cache_.find(slot)) {
    std::memcpy(record, copy, recordLength_);
    return;
  }
  std::int64_t offset = static_cast<std::int64_t>(slot) *
                        static_cast<std::int64_t>(recordLength_);
  std::size_t done = 0;
  while (done < recordLength_) {
    long n = run_.platform().pread(fd_, record + done, recordLength_ - done,
                                   offset + static_cast<std::int64_t>(done));
    if (n < 0) fail(statusForError(static_cast<int>(-n), kind_), site);
    if (n == 0) fail(FileStatus::ioError(), site);  // the file was cut
    done += static_cast<std::size_t>(n);
  }
}

void KeyedFile::writeSlot(std::uint32_t slot, const char* record,
                          const CallSite& site) {
  std::int64_t offset = static_cast<std::int64_t>(slot) *
                        static_cast<std::int64_t>(recordLength_);
  std::size_t done = 0;
  while (done < recordLength_) {
    long n = run_.platform().pwrite(fd_, record + done, recordLength_ - done,
                                    offset + static_cast<std::int64_t>(done));
    if (n <= 0) {
      int error = n < 0 ? static_cast<int>(-n) : ENOSPC;
      fail(statusForError(error, kind_), site);
    }
    done += static_cast<std::size_t>(n);
  }
  // Only a record that reached the file is held.
  cache_.store(slot, record);
}

FileStatus KeyedFile::writeRecord(const char* record, CallSite site) {
  if (mode_ != OpenMode::kOutput && mode_ != OpenMode::kUpdate) {
    fail(FileStatus::wrongMode(), site);
  }
  if (slots_ == 0xFFFFFFFFu) fail(FileStatus::keyedNoRoom(), site);
  auto [it, added] = index_.emplace(std::string(keyOf(record)), slots_);
  if (!added) return finish(FileStatus::duplicateKey(), site);
  writeSlot(slots_++, record, site);
  lastLength_ = static_cast<std::uint16_t>(recordLength_);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::readNext(char* record, CallSite site) {
  if (mode_ != OpenMode::kUpdate) fail(FileStatus::wrongMode(), site);
  auto it = beforeFirst_ ? index_.begin() : index_.upper_bound(positionKey_);
  if (it == index_.end()) return finish(FileStatus::endOfData(), site);
  readSlot(it->second, record, site);
  beforeFirst_ = false;
  positionKey_ = it->first;
  lastLength_ = static_cast<std::uint16_t>(recordLength_);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::readByKey(char* record, CallSite site) {
  if (mode_ != OpenMode::kUpdate) fail(FileStatus::wrongMode(), site);
  auto it = index_.find(keyOf(record));
  if (it == index_.end()) return finish(FileStatus::keyNotFound(), site);
  readSlot(it->second, record, site);
  beforeFirst_ = false;
  positionKey_ = it->first;
  lastLength_ = static_cast<std::uint16_t>(recordLength_);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::rewriteRecord(const char* record, CallSite site) {
  if (mode_ != OpenMode::kUpdate) fail(FileStatus::wrongMode(), site);
  auto it = index_.find(keyOf(record));
  if (it == index_.end()) return finish(FileStatus::keyNotFound(), site);
  writeSlot(it->second, record, site);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::closeFile(CallSite site) {
  if (!isOpen()) fail(FileStatus::wrongMode(), site);
  int fd = fd_;
  fd_ = -1;
  markClosed();
  // The file as it is left: a reopen keeps the index and the cache only
  // while the file on disk is still this one.
  if (run_.platform().fstat(fd, &indexedFile_) < 0) indexValid_ = false;
  int rc = run_.platform().close(fd);
  if (rc < 0) fail(statusForError(-rc, kind_), site);
  return finish(FileStatus::ok(), site);
}

void KeyedFile::closeAtStop(const CallSite& site) {
  if (isOpen()) closeFile(site);
}

void deleteFile(Run& run, std::string_view nameField) {
  std::size_t end = 0;
  while (end < nameField.size() && nameField[end] != ' ' &&
         nameField[end] != '\0') {
    ++end;
  }
  std::string path(nameField.substr(0, end));
  int rc = run.platform().unlink(path);
  if (rc == 0) {
    run.setReturnCode(0);
  } else if (rc == -ENOENT) {
    // A missing directory on the way is "path not found".
    std::size_t slash = path.rfind('/');
    FileInfo parent;
    bool pathMissing =
        slash != std::string::npos && slash > 0 &&
        run.platform().stat(path.substr(0, slash), &parent) != 0;
    run.setReturnCode(pathMissing ? 3 : 2);
  } else if (rc == -ENOTDIR) {
    run.setReturnCode(3);
  } else {
    run.setReturnCode(5);
  }
}

}  // namespace zim
