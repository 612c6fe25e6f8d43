// An in-memory file system for tests: a tree of directories and files that records every call
// and can fail a chosen call on purpose.
//
// It behaves like a POSIX host seen by root: permission bits are kept but never enforced.
// Paths are absolute, with "/" between names; empty names ("a//b") are skipped. Locks are those
// of an open file description: each handle holds its own, the probe and other handles see them,
// and they go with the handle's close; so two tables on one fake are two runs side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace varnox::platform {

class FakeFileSystem : public FileSystem {
 public:
  enum class Operation {
    kWorkingDirectory,
    kListDirectory,
    kStat,
    kOpen,
    kCreate,
    kDescribe,
    kRead,
    kWrite,
    kTruncate,
    kClose,
    kLockProbe,
    kLock,
    kCreateHidden,
    kSync,
    kRename,
    kRemoveFile,
  };

  struct Call {
    Operation operation;
    std::string path;  // for calls on a handle, the path it was opened by
    size_t size = 0;   // bytes asked for (read) or offered (write)
    // Where a positional read or write took place (ReadAt and WriteAt, recorded as kRead and
    // kWrite); nothing for the other calls.
    std::optional<uint64_t> offset;
  };

  FakeFileSystem();  // an empty root, which is also the working directory
  ~FakeFileSystem() override;

  // Setting up. Missing parent directories are made on the way.
  void SetWorkingDirectory(std::string path);  // need not exist
  void AddDirectory(const std::string& path);
  void AddFile(const std::string& path, std::string contents, uint32_t mode = 0644);
  void AddSpecial(const std::string& path);  // a FIFO, device or socket: not a regular file
  void AddHardLink(const std::string& existing, const std::string& path);
  void Remove(const std::string& path);
  // Another process holds a write lock on the file, for good.
  void SetLockedByOther(const std::string& path);
  void SetModificationTime(const std::string& path, int64_t seconds, uint32_t nanoseconds = 0);
  // The medium keeps no locks: every lock and lock probe fails with kOther.
  void SetNoLocks() { noLocks_ = true; }
  // From now on the medium takes at most `bytes` more bytes, over all writes; a write beyond
  // that takes what fits, and a write when nothing fits fails with kNoSpace.
  void SetFreeSpace(size_t bytes);
  // The (skip + 1)-th next call of `operation` fails with `condition` and does nothing else.
  void FailCall(Operation operation, HostCondition condition, int skip = 0);
  // Runs `action` when the next call of `operation` comes, before it does anything: another
  // process acting in between two steps of this one.
  void BeforeCall(Operation operation, std::function<void()> action);

  // Inspection.
  bool Exists(const std::string& path) const;
  std::string Contents(const std::string& path) const;  // "" for a missing file
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<size_t> BlockSizes(Operation operation) const;
  size_t CountCalls(Operation operation) const;
  void ClearCalls() { calls_.clear(); }
  size_t OpenHandles() const { return handles_.size(); }

  HostCondition WorkingDirectory(std::string& directory) override;
  HostCondition ListDirectory(const std::string& directory,
                              std::vector<std::string>& names) override;
  HostCondition Stat(const std::string& path, FileInfo& info) override;
  HostCondition Open(const std::string& path, Access access, FileHandle& handle) override;
  HostCondition Create(const std::string& path, FileHandle& handle) override;
  HostCondition Describe(FileHandle handle, FileInfo& info) override;
  HostCondition Read(FileHandle handle, char* buffer, size_t size, size_t& count) override;
  HostCondition Write(FileHandle handle, const char* data, size_t size, size_t& count) override;
  HostCondition ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                       size_t& count) override;
  HostCondition WriteAt(FileHandle handle, const char* data, size_t size, uint64_t offset,
                        size_t& count) override;
  HostCondition Truncate(FileHandle handle) override;
  HostCondition Close(FileHandle handle) override;
  HostCondition CreateHidden(const std::string& directory, const std::string& name,
                             const uint32_t* mode, std::string& path, FileHandle& handle) override;
  HostCondition Sync(FileHandle handle) override;
  HostCondition Rename(const std::string& from, const std::string& to) override;
  HostCondition RemoveFile(const std::string& path) override;
  HostCondition LockHeldByOther(FileHandle handle, Access access, bool& held) override;
  HostCondition Lock(FileHandle handle, Access access) override;

 private:
  struct Node;
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string path;
    Access access;
    size_t position = 0;
  };
  struct PlannedFailure {
    Operation operation;
    HostCondition condition;
    int skip;
  };

  HostCondition Find(const std::string& path, std::shared_ptr<Node>& node) const;
  FileInfo InfoOf(const Node& node) const;
  // How many names under `directory` lead to `node`.
  static uint64_t LinkCount(const Node& directory, const Node& node);
  std::shared_ptr<Node> MakeDirectories(const std::string& path);
  std::shared_ptr<Node> Place(const std::string& path, std::shared_ptr<Node> node);
  // Records the call, then tells whether a planned failure takes it.
  std::optional<HostCondition> Enter(Operation operation, const std::string& path, size_t size = 0,
                                     std::optional<uint64_t> offset = std::nullopt);
  // The transfers themselves, at `position`, which they move on by the bytes transferred.
  HostCondition ReadFrom(OpenFile& file, char* buffer, size_t size, size_t& position,
                         size_t& count);
  HostCondition WriteTo(OpenFile& file, const char* data, size_t size, size_t& position,
                        size_t& count);
  OpenFile* FindHandle(FileHandle handle);
  // Whether a lock other than `handle`'s own stands in the way of `access` to its file.
  bool LockInTheWay(FileHandle handle, const OpenFile& file, Access access) const;

  std::shared_ptr<Node> root_;
  std::string workingDirectory_ = "/";
  std::map<FileHandle, OpenFile> handles_;
  FileHandle nextHandle_ = 3;
  uint64_t nextInode_ = 2;
  int nextHidden_ = 0;
  std::optional<size_t> freeSpace_;
  std::vector<PlannedFailure> failures_;
  std::vector<std::pair<Operation, std::function<void()>>> actions_;
  bool noLocks_ = false;
  std::vector<Call> calls_;
};

}  // namespace varnox::platform
