// The file system of a POSIX host.
#pragma once

#include "platform/file_system.h"

namespace varnox::platform {

// The one place where the host's errno values become conditions.
HostCondition HostConditionFromErrno(int error);

class PosixFileSystem : public FileSystem {
 public:
  HostCondition WorkingDirectory(std::string& directory) override;
  HostCondition ListDirectory(const std::string& directory,
                              std::vector<std::string>& names) override;
  HostCondition CanListDirectory(const std::string& directory) override;
  HostCondition ListDirectoryFacts(const std::string& directory,
                                   std::vector<EntryFacts>& entries) override;
  HostCondition Stat(const std::string& path, FileInfo& info) override;
  HostCondition Open(const std::string& path, Access access, FileHandle& handle) override;
  HostCondition Create(const std::string& path, FileHandle& handle) override;
  HostCondition Describe(FileHandle handle, FileInfo& info) override;
  HostCondition ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                       size_t& count) override;
  HostCondition WriteAt(FileHandle handle, const char* data, size_t size, uint64_t offset,
                        size_t& count) override;
  HostCondition Truncate(FileHandle handle) override;
  HostCondition Close(FileHandle handle) override;
  HostCondition LockHeldByOther(FileHandle handle, Access access, bool& held) override;
  HostCondition Lock(FileHandle handle, Access access) override;
  HostCondition DescribeStandardStream(StandardStream stream, FileInfo& info) override;
  HostCondition FileSystemOf(const std::string& path, FileSystemKind& kind) override;
  HostCondition FileSystemOfStandardStream(StandardStream stream, FileSystemKind& kind) override;
  HostCondition ResolveLinks(const std::string& path, std::string& resolved) override;
  HostCondition NameTaken(const std::string& path, bool& taken) override;
  HostCondition CreateUnnamed(const std::string& directory, FileHandle& handle) override;
  HostCondition CreateHidden(const std::string& directory, const std::string& stem,
                             FileHandle& handle, std::string& path) override;
  HostCondition LinkHidden(FileHandle handle, const std::string& directory, const std::string& stem,
                           std::string& path) override;
  HostCondition Rename(const std::string& from, const std::string& to) override;
  HostCondition RemoveFile(const std::string& path) override;
  HostCondition Sync(FileHandle handle) override;
  HostCondition SyncDirectory(const std::string& directory) override;
  HostCondition SetMode(FileHandle handle, uint32_t mode) override;
  HostCondition SetOwner(FileHandle handle, uint32_t owner, uint32_t group) override;
  HostCondition CopyExtendedAttributes(FileHandle from, FileHandle to) override;
  HostCondition CopyInodeFlags(FileHandle from, FileHandle to) override;

 private:
  // Hands out `fd`, newly opened, as `handle`, and counts it for posix::FilesOpen.
  static HostCondition HandOut(int fd, FileHandle& handle);
};

namespace posix {

// How many files the file systems of the process hold open: opened or created, and not closed.
size_t FilesOpen();

// Removes the hidden file that CreateHidden or LinkHidden made and nothing has renamed or
// removed since. Safe in a signal handler.
void RemoveHiddenFileOnSignal();

}  // namespace posix

}  // namespace varnox::platform
