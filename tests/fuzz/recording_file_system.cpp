#include "tests/fuzz/recording_file_system.h"

#include <algorithm>
#include <utility>

namespace varnox::fuzzing {

using platform::Access;
using platform::FileHandle;
using platform::FileInfo;
using platform::HostCondition;

HostCondition RecordingFileSystem::WorkingDirectory(std::string& directory) {
  return inner_.WorkingDirectory(directory);
}

HostCondition RecordingFileSystem::ListDirectory(const std::string& directory,
                                                 std::vector<std::string>& names) {
  return inner_.ListDirectory(directory, names);
}

HostCondition RecordingFileSystem::ListDirectoryFacts(const std::string& directory,
                                                      std::vector<EntryFacts>& entries) {
  return inner_.ListDirectoryFacts(directory, entries);
}

HostCondition RecordingFileSystem::Stat(const std::string& path, FileInfo& info) {
  return inner_.Stat(path, info);
}

HostCondition RecordingFileSystem::Open(const std::string& path, Access access,
                                        FileHandle& handle) {
  const HostCondition condition = inner_.Open(path, access, handle);
  if (condition == HostCondition::kNone) {
    HandleRecord record;
    record.path = path;
    record.access = access;
    NoteOpen(handle, std::move(record));
  }
  return condition;
}

HostCondition RecordingFileSystem::Create(const std::string& path, FileHandle& handle) {
  const HostCondition condition = inner_.Create(path, handle);
  if (condition == HostCondition::kNone) NoteCreated(handle, path);
  return condition;
}

HostCondition RecordingFileSystem::Describe(FileHandle handle, FileInfo& info) {
  const HostCondition condition = inner_.Describe(handle, info);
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
  if (record.sawEnd) ++record.readsAfterEnd;
  const size_t asked = readPieces_ > 0 ? std::min(size, readPieces_) : size;
  const HostCondition condition = read(asked);
  if (condition == HostCondition::kNone) {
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
  count = 0;
  const HostCondition condition = write();
  if (condition == HostCondition::kNone) {
    const size_t taken = std::min(count, size);
    const size_t at = static_cast<size_t>(offset);
    if (record.written.size() < at + taken) record.written.resize(at + taken);
    record.written.replace(at, taken, data, taken);
  }
  if (condition != HostCondition::kNone || count < size) NoteFailure(record);
  return condition;
}

HostCondition RecordingFileSystem::ReadAt(FileHandle handle, char* buffer, size_t size,
                                          uint64_t offset, size_t& count) {
  return RecordRead(handle, size, count, [&](size_t asked) {
    return inner_.ReadAt(handle, buffer, asked, offset, count);
  });
}

HostCondition RecordingFileSystem::WriteAt(FileHandle handle, const char* data, size_t size,
                                           uint64_t offset, size_t& count) {
  return RecordWrite(handle, data, size, offset, count,
                     [&] { return inner_.WriteAt(handle, data, size, offset, count); });
}

HostCondition RecordingFileSystem::Truncate(FileHandle handle) {
  const HostCondition condition = inner_.Truncate(handle);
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
  const HostCondition condition = inner_.Close(handle);
  if (auto found = handles_.find(handle); found != handles_.end()) {
    found->second.closed = true;
    found->second.closedAt = ++events_;
    if (condition != HostCondition::kNone) NoteFailure(found->second);
  }
  return condition;
}

// A failed lock probe is not noted: the opener takes a host that cannot answer it for one
// that has no locks, and goes on.
HostCondition RecordingFileSystem::LockHeldByOther(FileHandle handle, Access access, bool& held) {
  return inner_.LockHeldByOther(handle, access, held);
}

HostCondition RecordingFileSystem::Lock(FileHandle handle, Access access) {
  return inner_.Lock(handle, access);
}

HostCondition RecordingFileSystem::DescribeStandardStream(platform::StandardStream stream,
                                                          FileInfo& info) {
  return inner_.DescribeStandardStream(stream, info);
}

HostCondition RecordingFileSystem::ResolveLinks(const std::string& path, std::string& resolved) {
  return inner_.ResolveLinks(path, resolved);
}

HostCondition RecordingFileSystem::NameTaken(const std::string& path, bool& taken) {
  return inner_.NameTaken(path, taken);
}

// The new file of a replacement is noted as a created output, under the directory it is made
// in until it has a name.
HostCondition RecordingFileSystem::CreateUnnamed(const std::string& directory, FileHandle& handle) {
  const HostCondition condition = inner_.CreateUnnamed(directory, handle);
  if (condition == HostCondition::kNone) NoteCreated(handle, directory);
  return condition;
}

HostCondition RecordingFileSystem::CreateHidden(const std::string& directory,
                                                const std::string& stem, FileHandle& handle,
                                                std::string& path) {
  const HostCondition condition = inner_.CreateHidden(directory, stem, handle, path);
  if (condition == HostCondition::kNone) NoteCreated(handle, path);
  return condition;
}

HostCondition RecordingFileSystem::LinkHidden(FileHandle handle, const std::string& directory,
                                              const std::string& stem, std::string& path) {
  return inner_.LinkHidden(handle, directory, stem, path);
}

HostCondition RecordingFileSystem::Rename(const std::string& from, const std::string& to) {
  return inner_.Rename(from, to);
}

HostCondition RecordingFileSystem::RemoveFile(const std::string& path) {
  return inner_.RemoveFile(path);
}

HostCondition RecordingFileSystem::Sync(FileHandle handle) {
  return inner_.Sync(handle);
}

HostCondition RecordingFileSystem::SyncDirectory(const std::string& directory) {
  return inner_.SyncDirectory(directory);
}

HostCondition RecordingFileSystem::SetMode(FileHandle handle, uint32_t mode) {
  return inner_.SetMode(handle, mode);
}

HostCondition RecordingFileSystem::SetOwner(FileHandle handle, uint32_t owner, uint32_t group) {
  return inner_.SetOwner(handle, owner, group);
}

HostCondition RecordingFileSystem::CopyExtendedAttributes(FileHandle from, FileHandle to) {
  return inner_.CopyExtendedAttributes(from, to);
}

void RecordingFileSystem::NoteCreated(FileHandle handle, const std::string& path) {
  HandleRecord record;
  record.path = path;
  record.access = Access::kWrite;
  record.created = true;
  NoteOpen(handle, std::move(record));
}

void RecordingFileSystem::NoteOpen(FileHandle handle, HandleRecord record) {
  record.openedAt = ++events_;
  handles_[handle] = std::move(record);
}

void RecordingFileSystem::NoteFailure(HandleRecord& record) {
  record.failuresAt.push_back(outputLength_());
}

}  // namespace varnox::fuzzing
