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
    kDescribeStandardStream,
    kResolveLinks,
    kNameTaken,
    kCreateUnnamed,
    kCreateHidden,
    kLinkHidden,
    kRename,
    kRemoveFile,
    kSync,
    kSyncDirectory,
    kSetMode,
    kSetOwner,
    kCopyExtendedAttributes,
    kCopyInodeFlags,
    kFileSystemOf,
    // New operations go last: the whole-run fuzz inputs name an operation by its place here.
  };

  struct Call {
    Operation operation;
    std::string path;  // for calls on a handle, the path it was opened by
    size_t size = 0;   // bytes asked for (read) or offered (write)
    // Where a read or write took place (ReadAt and WriteAt, recorded as kRead and kWrite);
    // nothing for the other calls.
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
  void SetOwner(const std::string& path, uint32_t owner, uint32_t group);
  // A directory's "system.posix_acl_default" is every new file's "system.posix_acl_access" in it.
  void SetExtendedAttribute(const std::string& path, const std::string& name, std::string value);
  // The inode flags, as lsattr's letters ("dA"); a new file has none.
  void SetInodeFlags(const std::string& path, std::string flags);
  // The file system shows its files as an overlay mount does (FileInfo::onOverlay).
  void SetOverlay() { overlay_ = true; }
  // A second view of the file at `existing`, as an overlay's lower layer shows it: another entry
  // with the same inode, size and modification time on another device.
  void AddOverlayView(const std::string& existing, const std::string& path);
  // The standard stream is the file at `path` from now on (else it is no file of the tree).
  void SetStandardStream(StandardStream stream, const std::string& path);
  // The directory `path` and everything under it are on a file system of `kind` from now on (a
  // mount there); the rest of the tree is ordinary.
  void SetFileSystem(const std::string& path, FileSystemKind kind);
  // The medium cannot make files without a name: CreateUnnamed fails with kOther.
  void SetNoUnnamedFiles() { noUnnamedFiles_ = true; }
  // No new file can be made beside another (CreateUnnamed and CreateHidden fail with
  // kAccessDenied, Create still works), so that outputs are written in place.
  void SetNoReplacements() { noReplacements_ = true; }
  // The medium keeps no locks: every lock and lock probe fails with kOther.
  void SetNoLocks() { noLocks_ = true; }
  // From now on the medium takes at most `bytes` more bytes, over all writes; a write beyond
  // that takes what fits, and a write when nothing fits fails with kNoSpace.
  void SetFreeSpace(size_t bytes);
  // From now on every write takes at most `bytes` bytes, as a network or FUSE file system's write
  // that a signal cuts short, with the disk far from full.
  void SetShortWrites(size_t bytes) { shortWrites_ = bytes; }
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
  uint32_t ModeOf(const std::string& path) const;
  std::map<std::string, std::string> ExtendedAttributesOf(const std::string& path) const;
  std::string InodeFlagsOf(const std::string& path) const;
  // The names in `directory`, as ListDirectory gives them, sorted.
  std::vector<std::string> NamesIn(const std::string& directory) const;
  // Every regular file of the tree by its path, with its contents.
  std::map<std::string, std::string> AllFiles() const;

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
  struct Node;
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string path;
    Access access;
    bool readWrite = false;  // the new files of a replacement are open for both
  };
  struct PlannedFailure {
    Operation operation;
    HostCondition condition;
    int skip;
  };

  HostCondition Find(const std::string& path, std::shared_ptr<Node>& node) const;
  // The kind of file system of the mount nearest the entry at `path`.
  HostCondition MountOf(const std::string& path, FileSystemKind& kind) const;
  FileInfo InfoOf(const Node& node) const;
  // How many names under `directory` lead to `node`.
  static uint64_t LinkCount(const Node& directory, const Node& node);
  std::shared_ptr<Node> MakeDirectories(const std::string& path);
  std::shared_ptr<Node> Place(const std::string& path, std::shared_ptr<Node> node);
  // The directory that holds `path` and the name in it; kNotFound and the like when there is
  // no such directory.
  HostCondition FindParent(const std::string& path, std::shared_ptr<Node>& parent,
                           std::string& name) const;
  HostCondition NewHiddenName(const std::string& directory, const std::string& stem,
                              std::shared_ptr<Node>& parent, std::string& name, std::string& path);
  // A new file in `directory`, with what it inherits from it.
  std::shared_ptr<Node> NewFile(const Node& directory);
  // Records the call, then tells whether a planned failure takes it.
  std::optional<HostCondition> Enter(Operation operation, const std::string& path, size_t size = 0,
                                     std::optional<uint64_t> offset = std::nullopt);
  // The transfers themselves, at `position`.
  HostCondition ReadFrom(OpenFile& file, char* buffer, size_t size, size_t position, size_t& count);
  HostCondition WriteTo(OpenFile& file, const char* data, size_t size, size_t position,
                        size_t& count);
  OpenFile* FindHandle(FileHandle handle);
  // Whether a lock other than `handle`'s own stands in the way of `access` to its file.
  bool LockInTheWay(FileHandle handle, const OpenFile& file, Access access) const;

  std::shared_ptr<Node> root_;
  std::string workingDirectory_ = "/";
  std::map<FileHandle, OpenFile> handles_;
  FileHandle nextHandle_ = 3;
  uint64_t nextInode_ = 2;
  std::optional<size_t> freeSpace_;
  std::optional<size_t> shortWrites_;
  std::vector<PlannedFailure> failures_;
  std::vector<std::pair<Operation, std::function<void()>>> actions_;
  bool noLocks_ = false;
  bool overlay_ = false;
  bool noUnnamedFiles_ = false;
  bool noReplacements_ = false;
  std::map<StandardStream, std::shared_ptr<Node>> standardStreams_;
  std::map<StandardStream, std::string> standardStreamPaths_;  // as set, for their mounts
  std::map<std::string, FileSystemKind> mounts_;  // by the directory each is mounted on
  int hiddenNames_ = 0;
  std::vector<Call> calls_;
};

}  // namespace varnox::platform
