// SPDX-License-Identifier: MIT

#include "common/keyed_file.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "common/work_file.h"

namespace zim {

// Stores each record at its slot number times the record length and reaches it through the key
// index. Opening for Output starts an empty file, while the first open for Update loads the whole
// file into the index, the cache and the check values. Slots from 0 up to the cache's count live
// in memory and reach the file at the close; later slots are written at once. Around its writes
// the object compares the file's size and times with those it last noted. A failure that is not an
// ordinary status goes through fail(), which does not return.
KeyedFile::KeyedFile(Run& run, Binding binding, std::size_t recordLength,
                     std::size_t keyOffset, std::size_t keyLength,
                     std::size_t cacheBytes)
    : FileControl(run, FileKind::kKeyedFile, binding),
      recordLength_(recordLength),
      keyOffset_(keyOffset),
      keyLength_(keyLength),
      cacheBytes_(cacheBytes),
      index_(keyLength) {}

KeyedFile::~KeyedFile() { release(); }

void KeyedFile::requireMode(bool allowed, const CallSite& site) {
  if (!allowed) fail(FileStatus::wrongMode(), site);
}

// Takes a positive error number; the platform calls return negative ones, so callers negate them.
void KeyedFile::failError(int error, const CallSite& site) {
  fail(statusForError(error, kind_), site);
}

FileStatus KeyedFile::openFile(OpenMode mode, CallSite site) {
  requireMode(!isOpen() && (mode == OpenMode::kOutput ||
                            mode == OpenMode::kUpdate),
              site);
  FileName name = bind(site);
  Platform& platform = run_.platform();
  if (mode == OpenMode::kOutput) {
    // A file still held from an earlier open is let go first, which also empties the index and
    // drops the old cache and check values.
    release();
    int fd = createWorkFile(platform, name.path);
    if (fd < 0) failError(-fd, site);
    fd_ = fd;
    cache_.reset(new (std::nothrow)
                     RecordCache(recordLength_, cacheBytes_, &run_.platform()));
    if (!cache_) fail(FileStatus::noMemory(), site);
    noteFile(site);
  } else if (fd_ >= 0) {
    // The index and cache from before the close are used again, so they must still describe the
    // file.
    expectUnchanged(site);
  } else {
    FileInfo info;
    int fd = openChecked(name.path, OpenIntent::kReadWrite, &info, site);
    int rc = platform.lockExclusive(fd);
    if (rc < 0) {
      // fd_ is not set yet, so release() would not close this descriptor. A lock held elsewhere is
      // turned into EACCES to give "91".
      platform.close(fd);
      failError(rc == -EWOULDBLOCK || rc == -EAGAIN ? EACCES : -rc, site);
    }
    fd_ = fd;
    loadFile(site);
  }
  beforeFirst_ = true;
  markOpen(mode, site);
  return finish(FileStatus::ok(), site);
}

void KeyedFile::release() {
  // A held descriptor is the sign that there is anything to drop, so a second call, or the
  // destructor after release(), does nothing.
  if (fd_ < 0) return;
  run_.platform().close(fd_);
  fd_ = -1;
  index_.clear();
  cache_.reset();
  checks_.reset();
  checkCapacity_ = 0;
}

void KeyedFile::loadFile(const CallSite& site) {
  index_.clear();
  checks_.reset();
  checkCapacity_ = 0;
  cache_.reset(new (std::nothrow)
                     RecordCache(recordLength_, cacheBytes_, &run_.platform()));
  if (!cache_) fail(FileStatus::noMemory(), site);
  constexpr std::size_t kChunkRecords = 256;
  std::unique_ptr<char[]> chunk(
      new (std::nothrow) char[recordLength_ * kChunkRecords]);
  if (!chunk) fail(FileStatus::noMemory(), site);
  std::int64_t offset = 0;
  std::size_t held = 0;  // bytes of a record cut by the chunk's end
  for (;;) {
    // Each read continues behind the bytes carried over. With 80-byte records, a read of 100 bytes
    // gives one record and 20 held bytes; the next read goes to chunk + 20 from file offset 100.
    // Less than one record is ever held, so there is always room to read and a result of 0 means
    // the end of the file.
    long n = run_.platform().pread(fd_, chunk.get() + held,
                                   recordLength_ * kChunkRecords - held,
                                   offset);
    if (n < 0) failError(static_cast<int>(-n), site);
    if (n == 0) break;
    offset += n;
    std::size_t bytes = held + static_cast<std::size_t>(n);
    std::size_t count = bytes / recordLength_;
    for (std::size_t i = 0; i < count; ++i) {
      const char* record = chunk.get() + i * recordLength_;
      // Only this run writes the store, and never a key twice: a file
      // that holds one twice is damaged.
      switch (index_.add(keyOf(record))) {
        case KeyIndex::Added::kAdded: break;
        case KeyIndex::Added::kPresent: fail(FileStatus::ioError(), site);
        case KeyIndex::Added::kNoMemory: fail(FileStatus::noMemory(), site);
      }
      // Keys are added in file order, so the slot just given is also the record's position in the
      // file.
      const std::uint32_t slot = index_.size() - 1;
      if (char* copy = holdCopy(slot)) {
        // The copy is not marked dirty, because the file already has these bytes.
        std::memcpy(copy, record, recordLength_);
      } else {
        setCheck(slot, record, site);
      }
    }
    held = bytes - count * recordLength_;
    // The cut record moves to the front so that the next read completes it; the ranges may
    // overlap, hence memmove.
    std::memmove(chunk.get(), chunk.get() + count * recordLength_, held);
  }
  // A torn file, whose size is no multiple of the record length.
  if (held != 0) fail(FileStatus::ioError(), site);
  noteFile(site);
}

std::uint64_t KeyedFile::checkValue(const char* record) const {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < recordLength_; ++i) {
    h = (h ^ static_cast<unsigned char>(record[i])) * 1099511628211ull;
  }
  return h;
}

void KeyedFile::readSlot(std::uint32_t slot, char* record,
                         const CallSite& site) {
  if (const char* copy = cache_->find(slot)) {
    std::memcpy(record, copy, recordLength_);
    return;
  }
  readFromFile(slot, record, site);
}

void KeyedFile::readFromFile(std::uint32_t slot, char* record,
                             const CallSite& site) {
  std::int64_t offset = static_cast<std::int64_t>(slot) *
                        static_cast<std::int64_t>(recordLength_);
  std::size_t done = 0;
  // pread may return fewer bytes than asked, so the loop goes on until the record is whole.
  while (done < recordLength_) {
    long n = run_.platform().pread(fd_, record + done, recordLength_ - done,
                                   offset + static_cast<std::int64_t>(done));
    if (n < 0) failError(static_cast<int>(-n), site);
    if (n == 0) fail(FileStatus::ioError(), site);  // the file was cut
    done += static_cast<std::size_t>(n);
  }
  // A record changed under the run.
  if (checkValue(record) != checks_[slot - cache_->count()]) {
    fail(FileStatus::ioError(), site);
  }
}

char* KeyedFile::holdCopy(std::uint32_t slot) {
  char* copy = cache_->find(slot);
  // Only the slot right after the cached ones can be taken in, which keeps the cached slots an
  // unbroken run from 0. The check values are indexed from the end of that run.
  if (copy == nullptr && slot == cache_->count() && cache_->hold()) {
    copy = cache_->find(slot);
  }
  return copy;
}

// The record of `slot` becomes `record`: in the cache, to be written back,
// or else in the file at once, with its check value.
void KeyedFile::putSlot(std::uint32_t slot, const char* record,
                        const CallSite& site) {
  if (char* copy = holdCopy(slot)) {
    std::memcpy(copy, record, recordLength_);
    cache_->markDirty(slot);
    return;
  }
  writeThrough(slot, record, site);
  setCheck(slot, record, site);
}

void KeyedFile::setCheck(std::uint32_t slot, const char* record,
                         const CallSite& site) {
  std::size_t check = slot - cache_->count();
  // Slots arrive in order, so a new one is at most one past the capacity and a single doubling,
  // such as 1024 to 2048, is enough.
  if (check >= checkCapacity_) {
    std::size_t capacity = checkCapacity_ < 1024 ? 1024 : checkCapacity_ * 2;
    std::unique_ptr<std::uint64_t[]> checks(new (std::nothrow)
                                                std::uint64_t[capacity]);
    if (!checks) fail(FileStatus::noMemory(), site);
    if (checkCapacity_ > 0) {
      std::memcpy(checks.get(), checks_.get(),
                  checkCapacity_ * sizeof(std::uint64_t));
    }
    checks_ = std::move(checks);
    checkCapacity_ = capacity;
  }
  checks_[check] = checkValue(record);
}

void KeyedFile::writeThrough(std::uint32_t slot, const char* record,
                             const CallSite& site) {
  // The check must come before the write and noteFile after it; otherwise this object's own write
  // would look like a foreign change at the next check.
  expectUnchanged(site);
  writeAt(static_cast<std::int64_t>(slot) *
              static_cast<std::int64_t>(recordLength_),
          record, recordLength_, site);
  noteFile(site);
}

void KeyedFile::writeAt(std::int64_t offset, const char* bytes,
                        std::size_t size, const CallSite& site) {
  std::size_t done = 0;
  while (done < size) {
    long n = run_.platform().pwrite(fd_, bytes + done, size - done,
                                    offset + static_cast<std::int64_t>(done));
    if (n < 0) failError(static_cast<int>(-n), site);
    // A write that takes no bytes would loop forever, so it counts as a full disk.
    if (n == 0) failError(ENOSPC, site);
    done += static_cast<std::size_t>(n);
  }
}

void KeyedFile::noteFile(const CallSite& site) {
  // The size and times noted here are what the next expectUnchanged compares against.
  int rc = run_.platform().fstat(fd_, &left_);
  if (rc < 0) failError(-rc, site);
}

void KeyedFile::expectUnchanged(const CallSite& site) {
  FileInfo now;
  int rc = run_.platform().fstat(fd_, &now);
  if (rc < 0) failError(-rc, site);
  if (now.size != left_.size || now.modified != left_.modified ||
      now.changed != left_.changed) {
    fail(FileStatus::ioError(), site);
  }
}

FileStatus KeyedFile::writeRecord(const char* record, CallSite site) {
  requireMode(mode_ == OpenMode::kOutput || mode_ == OpenMode::kUpdate, site);
  // Tested before add(), which would answer kNoMemory at this limit and so give "96" instead of
  // "24".
  if (index_.size() == KeyIndex::kNone - 1) {
    fail(FileStatus::keyedNoRoom(), site);
  }
  switch (index_.add(keyOf(record))) {
    case KeyIndex::Added::kAdded: break;
    case KeyIndex::Added::kPresent:
      return finish(FileStatus::duplicateKey(), site);
    case KeyIndex::Added::kNoMemory: fail(FileStatus::noMemory(), site);
  }
  // The key is in the index before its record is stored. That holds because putSlot either stores
  // the record or ends the run.
  putSlot(index_.size() - 1, record, site);
  lastLength_ = static_cast<std::uint16_t>(recordLength_);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::readNext(char* record, CallSite site) {
  requireMode(mode_ == OpenMode::kUpdate, site);
  if (!index_.order()) fail(FileStatus::noMemory(), site);
  // The position is kept as a slot because ranks shift when keys are added. Positioned at B among
  // B and D, adding A moves B from rank 0 to 1, and the next record is still D, at rank 2. order()
  // has to run first, since rankOf reads its result.
  std::uint32_t rank = beforeFirst_ ? 0 : index_.rankOf(positionSlot_) + 1;
  // The position stays where it was, so another call reports the end again unless a higher key has
  // been added.
  if (rank >= index_.size()) return finish(FileStatus::endOfData(), site);
  std::uint32_t slot = index_.slotAt(rank);
  readSlot(slot, record, site);
  beforeFirst_ = false;
  positionSlot_ = slot;
  lastLength_ = static_cast<std::uint16_t>(recordLength_);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::readByKey(char* record, CallSite site) {
  return positionByKey(record, true, site);
}

FileStatus KeyedFile::findByKey(char* record, CallSite site) {
  return positionByKey(record, false, site);
}

FileStatus KeyedFile::positionByKey(char* record, bool copyHeld,
                                    const CallSite& site) {
  requireMode(mode_ == OpenMode::kUpdate, site);
  // The buffer serves as input and output: its key is looked up before anything is copied over it.
  // A key that is not found leaves both the position and the buffer unchanged.
  std::uint32_t slot = index_.find(keyOf(record));
  if (slot == KeyIndex::kNone) return finish(FileStatus::keyNotFound(), site);
  if (const char* held = cache_->find(slot)) {
    if (copyHeld) std::memcpy(record, held, recordLength_);
  } else {
    // A record of the file alone is read all the same, so that a file
    // changed under the run shows here as it would at readByKey.
    readFromFile(slot, record, site);
  }
  beforeFirst_ = false;
  positionSlot_ = slot;
  lastLength_ = static_cast<std::uint16_t>(recordLength_);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::rewriteRecord(const char* record, CallSite site) {
  requireMode(mode_ == OpenMode::kUpdate, site);
  // The key picks the slot, so a rewrite cannot change a record's key, and the order stays valid.
  // The scan position does not move either.
  std::uint32_t slot = index_.find(keyOf(record));
  if (slot == KeyIndex::kNone) return finish(FileStatus::keyNotFound(), site);
  putSlot(slot, record, site);
  return finish(FileStatus::ok(), site);
}

FileStatus KeyedFile::closeFile(CallSite site) {
  requireMode(isOpen(), site);
  // Closed before the changes are written back: a failure ends the run,
  // whose end must not close this file again.
  markClosed();
  // Records written through are in the file already, so without dirty copies there is nothing to
  // check or write.
  if (cache_->anyDirty()) {
    expectUnchanged(site);
    // writeAt ends the run on a failure, so every span is written.
    cache_->writeBack(
        [&](std::uint32_t slot, const char* bytes, std::size_t size) {
          writeAt(static_cast<std::int64_t>(slot) *
                      static_cast<std::int64_t>(recordLength_),
                  bytes, size, site);
          return 0L;
        });
    // Notes the state after the last write, which a reopen for Update compares with.
    noteFile(site);
  }
  return finish(FileStatus::ok(), site);
}

void KeyedFile::closeAtStop(const CallSite& site) {
  if (!isOpen()) return;
  // Any other return code gets the normal close, with its check for changes and its reports.
  if (run_.returnCode() != 99) {
    closeFile(site);
    return;
  }
  // The run is ending with its fatal report already written: what can be
  // written back is, and a failure now is not reported a second time.
  markClosed();
  cache_->writeBack(
      [&](std::uint32_t slot, const char* bytes, std::size_t size) -> long {
        std::int64_t offset = static_cast<std::int64_t>(slot) *
                              static_cast<std::int64_t>(recordLength_);
        while (size > 0) {
          // A partial write advances the pointer, the size and the offset together; an error or a
          // write of nothing gives up this span with -1.
          long n = run_.platform().pwrite(fd_, bytes, size, offset);
          if (n <= 0) return -1;
          bytes += n;
          size -= static_cast<std::size_t>(n);
          offset += n;
        }
        return 0;
      });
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
    // For "work/a" the directory "work" is looked up, and 3 is set if that fails, 2 if it exists.
    // A name with no slash, or only a leading one, has no directory to look up and gets 2.
    bool pathMissing =
        slash != std::string::npos && slash > 0 &&
        run.platform().stat(path.substr(0, slash), &parent) != 0;
    run.setReturnCode(pathMissing ? 3 : 2);
  } else if (rc == -ENOTDIR) {
    // Some part of the path before the last name is not a directory, so this too counts as path
    // not found.
    run.setReturnCode(3);
  } else {
    run.setReturnCode(5);
  }
}

}  // namespace zim
