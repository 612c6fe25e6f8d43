/*
 * Each override makes the inner call first and then files the result in a record keyed by handle.
 * Opens and creations start a record, reads and writes go through two shared templates, and a
 * close marks the record but leaves it in the map for later inspection. One event counter orders
 * opens and closes across handles, and failures are stamped with the console's output length.
 */
#include "tests/fuzz/recording_file_system.h"

#include <algorithm>
#include <utility>

namespace varnox::fuzzing {

using platform::Access;
using platform::FileHandle;
using platform::FileInfo;
using platform::HostCondition;

HostCondition RecordingFileSystem::Open(const std::string& path, Access access,
                                        FileHandle& handle) {
  const HostCondition condition = ForwardingFileSystem::Open(path, access, handle);
  // A failed open gets no record, since there is no open handle to file it under.
  if (condition == HostCondition::kNone) {
    HandleRecord record;
    record.path = path;
    record.access = access;
    NoteOpen(handle, std::move(record));
  }
  return condition;
}

HostCondition RecordingFileSystem::Create(const std::string& path, FileHandle& handle) {
  const HostCondition condition = ForwardingFileSystem::Create(path, handle);
  if (condition == HostCondition::kNone) NoteCreated(handle, path);
  return condition;
}

HostCondition RecordingFileSystem::Describe(FileHandle handle, FileInfo& info) {
  const HostCondition condition = ForwardingFileSystem::Describe(handle, info);
  // Successful descriptions leave no trace. A handle without a record is passed over here, while
  // reads and writes on one go to the shared unknown_ record.
  if (auto found = handles_.find(handle);
      found != handles_.end() && condition != HostCondition::kNone) {
    NoteFailure(found->second);
  }
  return condition;
}

template <typename InnerRead>
HostCondition RecordingFileSystem::RecordRead(FileHandle handle, size_t size, size_t& count,
                                              InnerRead read) {
  auto found = handles_.find(handle);
  HandleRecord& record = found == handles_.end() ? unknown_ : found->second;
  record.readSizes.push_back(size);
  // Tested before this read is made, so the read that first delivers nothing is not counted
  // itself: deliveries of 5, 0 and 0 bytes give one read after the end.
  if (record.sawEnd) ++record.readsAfterEnd;
  // The caller's size is recorded above, before the cut. With pieces of 7, a read of 100 is noted
  // as 100 but asks the inner system for 7.
  const size_t asked = readPieces_ > 0 ? std::min(size, readPieces_) : size;
  const HostCondition condition = read(asked);
  if (condition == HostCondition::kNone) {
    // Failed reads add no count, so after a failure readCounts is shorter than readSizes and the
    // two no longer match index by index.
    record.readCounts.push_back(count);
    if (count == 0) record.sawEnd = true;
  } else {
    NoteFailure(record);
  }
  return condition;
}

template <typename InnerWrite>
HostCondition RecordingFileSystem::RecordWrite(FileHandle handle, const char* data, size_t size,
                                               uint64_t offset, size_t& count, InnerWrite write) {
  auto found = handles_.find(handle);
  HandleRecord& record = found == handles_.end() ? unknown_ : found->second;
  // Cleared first, so that the tests below do not work with a value left over from the caller.
  count = 0;
  const HostCondition condition = write();
  if (condition == HostCondition::kNone) {
    // Capped at size, because the copy below must not read beyond the caller's data whatever count
    // was reported.
    const size_t taken = std::min(count, size);
    const size_t at = static_cast<size_t>(offset);
    // Writes may land anywhere. With 4 bytes held, 5 bytes at offset 10 grow the string to 15, and
    // bytes 4 to 9 become zeros; an overlapping write replaces what was there.
    if (record.written.size() < at + taken) record.written.resize(at + taken);
    record.written.replace(at, taken, data, taken);
  }
  // A short write counts as a failure even when the host reports none: 60 of 100 bytes taken keeps
  // the 60 and notes a failure.
  if (condition != HostCondition::kNone || count < size) NoteFailure(record);
  return condition;
}

HostCondition RecordingFileSystem::ReadAt(FileHandle handle, char* buffer, size_t size,
                                          uint64_t offset, size_t& count) {
  // The qualified call inside the lambda goes straight to the base class; an unqualified one would
  // dispatch back to this override and recurse without end.
  return RecordRead(handle, size, count, [&](size_t asked) {
    return ForwardingFileSystem::ReadAt(handle, buffer, asked, offset, count);
  });
}

HostCondition RecordingFileSystem::WriteAt(FileHandle handle, const char* data, size_t size,
                                           uint64_t offset, size_t& count) {
  return RecordWrite(handle, data, size, offset, count, [&] {
    return ForwardingFileSystem::WriteAt(handle, data, size, offset, count);
  });
}

HostCondition RecordingFileSystem::Truncate(FileHandle handle) {
  const HostCondition condition = ForwardingFileSystem::Truncate(handle);
  if (auto found = handles_.find(handle); found != handles_.end()) {
    if (condition == HostCondition::kNone) {
      found->second.truncated = true;
      found->second.written.clear();
    } else {
      NoteFailure(found->second);
    }
  }
  return condition;
}

HostCondition RecordingFileSystem::Close(FileHandle handle) {
  const HostCondition condition = ForwardingFileSystem::Close(handle);
  if (auto found = handles_.find(handle); found != handles_.end()) {
    // Set even when the close fails; such a record is both closed and has a failure noted.
    found->second.closed = true;
    found->second.closedAt = ++events_;
    if (condition != HostCondition::kNone) NoteFailure(found->second);
  }
  return condition;
}

// The new file of a replacement is noted as a created output, under the directory it is made
// in until it has a name.
HostCondition RecordingFileSystem::CreateUnnamed(const std::string& directory, FileHandle& handle) {
  const HostCondition condition = ForwardingFileSystem::CreateUnnamed(directory, handle);
  if (condition == HostCondition::kNone) NoteCreated(handle, directory);
  return condition;
}

HostCondition RecordingFileSystem::CreateHidden(const std::string& directory,
                                                const std::string& stem, FileHandle& handle,
                                                std::string& path) {
  const HostCondition condition = ForwardingFileSystem::CreateHidden(directory, stem, handle, path);
  // The path is filled in by the inner call, so it can be recorded only after that call has
  // succeeded.
  if (condition == HostCondition::kNone) NoteCreated(handle, path);
  return condition;
}

void RecordingFileSystem::NoteCreated(FileHandle handle, const std::string& path) {
  HandleRecord record;
  record.path = path;
  record.access = Access::kWrite;
  record.created = true;
  NoteOpen(handle, std::move(record));
}

void RecordingFileSystem::NoteOpen(FileHandle handle, HandleRecord record) {
  // Incremented before use, so the first event is 1 and a closedAt of 0 means not closed yet. A
  // closedAt below another record's openedAt shows that the close came first.
  record.openedAt = ++events_;
  // If a handle value is given out again, the new record replaces the earlier one.
  handles_[handle] = std::move(record);
}

void RecordingFileSystem::NoteFailure(HandleRecord& record) {
  // The length is asked for at the moment of failure, so a check can tell output written before it
  // from output written after. The function must not be empty, or this call throws.
  record.failuresAt.push_back(outputLength_());
}

}  // namespace varnox::fuzzing
