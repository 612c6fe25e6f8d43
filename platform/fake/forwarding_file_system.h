// A file system that passes every call on to another one, unchanged. A wrapper that watches or
// changes a few calls derives from it and overrides only those, calling the same call of the
// base to pass each on.
#pragma once

#include "platform/file_system.h"

namespace varnox::platform {

class ForwardingFileSystem : public FileSystem {
 public:
  // `inner` must outlive this file system.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  HostCondition WorkingDirectory(std::string& directory) override {
    return inner_.WorkingDirectory(directory);
  }
  HostCondition ListDirectory(const std::string& directory,
                              std::vector<std::string>& names) override {
    return inner_.ListDirectory(directory, names);
  }
  HostCondition CanListDirectory(const std::string& directory) override {
    return inner_.CanListDirectory(directory);
  }
  HostCondition ListDirectoryFacts(const std::string& directory,
                                   std::vector<EntryFacts>& entries) override {
    return inner_.ListDirectoryFacts(directory, entries);
  }
  HostCondition Stat(const std::string& path, FileInfo& info) override {
    return inner_.Stat(path, info);
  }
  HostCondition Open(const std::string& path, Access access, FileHandle& handle) override {
    return inner_.Open(path, access, handle);
  }
  HostCondition Create(const std::string& path, FileHandle& handle) override {
    return inner_.Create(path, handle);
  }
  HostCondition Describe(FileHandle handle, FileInfo& info) override {
    return inner_.Describe(handle, info);
  }
  HostCondition ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                       size_t& count) override {
    return inner_.ReadAt(handle, buffer, size, offset, count);
  }
  HostCondition WriteAt(FileHandle handle, const char* data, size_t size, uint64_t offset,
                        size_t& count) override {
    return inner_.WriteAt(handle, data, size, offset, count);
  }
  HostCondition Truncate(FileHandle handle) override { return inner_.Truncate(handle); }
  HostCondition Close(FileHandle handle) override { return inner_.Close(handle); }
  HostCondition LockHeldByOther(FileHandle handle, Access access, bool& held) override {
    return inner_.LockHeldByOther(handle, access, held);
  }
  HostCondition Lock(FileHandle handle, Access access) override {
    return inner_.Lock(handle, access);
  }
  HostCondition DescribeStandardStream(StandardStream stream, FileInfo& info) override {
    return inner_.DescribeStandardStream(stream, info);
  }
  HostCondition FileSystemOf(const std::string& path, FileSystemKind& kind) override {
    return inner_.FileSystemOf(path, kind);
  }
  HostCondition FileSystemOfStandardStream(StandardStream stream, FileSystemKind& kind) override {
    return inner_.FileSystemOfStandardStream(stream, kind);
  }
  HostCondition ResolveLinks(const std::string& path, std::string& resolved) override {
    return inner_.ResolveLinks(path, resolved);
  }
  HostCondition NameTaken(const std::string& path, bool& taken) override {
    return inner_.NameTaken(path, taken);
  }
  HostCondition CreateUnnamed(const std::string& directory, FileHandle& handle) override {
    return inner_.CreateUnnamed(directory, handle);
  }
  HostCondition CreateHidden(const std::string& directory, const std::string& stem,
                             FileHandle& handle, std::string& path) override {
    return inner_.CreateHidden(directory, stem, handle, path);
  }
  HostCondition LinkHidden(FileHandle handle, const std::string& directory, const std::string& stem,
                           std::string& path) override {
    return inner_.LinkHidden(handle, directory, stem, path);
  }
  HostCondition Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  HostCondition RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
  HostCondition Sync(FileHandle handle) override { return inner_.Sync(handle); }
  HostCondition SyncDirectory(const std::string& directory) override {
    return inner_.SyncDirectory(directory);
  }
  HostCondition SetMode(FileHandle handle, uint32_t mode) override {
    return inner_.SetMode(handle, mode);
  }
  HostCondition SetOwner(FileHandle handle, uint32_t owner, uint32_t group) override {
    return inner_.SetOwner(handle, owner, group);
  }
  HostCondition CopyExtendedAttributes(FileHandle from, FileHandle to) override {
    return inner_.CopyExtendedAttributes(from, to);
  }
  HostCondition CopyInodeFlags(FileHandle from, FileHandle to) override {
    return inner_.CopyInodeFlags(from, to);
  }

 private:
  FileSystem& inner_;
};

}  // namespace varnox::platform
