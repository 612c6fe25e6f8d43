// The host's file system as the services see it: a working directory, directory listings,
// file facts, and plain byte transfers on open files.
//
// Every call reports how it went as a HostCondition instead of throwing; the services decide
// which numbered error a condition becomes, because that depends on what they were doing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnox::platform {

// What went wrong in a host call, in the few kinds the services tell apart. The host's own
// error values are turned into these in one place of each implementation.
enum class HostCondition {
  kNone,
  kNotFound,        // no such entry, or a symbolic link that leads nowhere
  kNotDirectory,    // a part of the path is not a directory
  kIsDirectory,     // a directory where a file was wanted
  kAccessDenied,    // the permissions forbid it
  kExists,          // creating a name that is already taken
  kNoHandles,       // the process or the system has no file handle left
  kNoSpace,         // no room left on the medium or in the quota
  kTooBig,          // the file would grow past the size it may have
  kLocked,          // another process holds the file or a lock on it
  kReadOnlyMedium,  // the file system is mounted read-only
  kIoError,         // the medium failed
  kNoDevice,        // the device behind the file is not there
  kNoMemory,        // the host ran out of memory for the call
  kOther,
};

// Readable name of a condition, for test messages.
const char* HostConditionName(HostCondition condition);

enum class FileType { kRegular, kDirectory, kOther };

// Facts about an entry, symbolic links followed.
struct FileInfo {
  FileType type = FileType::kOther;
  uint32_t mode = 0;  // permission bits, as in st_mode & 07777
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;       // bytes, for a regular file
  uint64_t linkCount = 0;  // names the entry has (hard links)
  // Last change of the contents, in whole seconds since 1970 and the nanoseconds past them.
  int64_t modifiedSeconds = 0;
  uint32_t modifiedNanoseconds = 0;
};

enum class Access { kRead, kWrite };

using FileHandle = int;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process's working directory as an absolute host path ("/" at the root).
  virtual HostCondition WorkingDirectory(std::string& directory) = 0;

  // The names in `directory`, without "." and "..", in no particular order.
  virtual HostCondition ListDirectory(const std::string& directory,
                                      std::vector<std::string>& names) = 0;

  // Facts about the entry at `path`, following symbolic links.
  virtual HostCondition Stat(const std::string& path, FileInfo& info) = 0;

  // Opens an existing entry. Never blocks and never takes a controlling terminal, whatever
  // the entry turns out to be; the caller checks what was opened with Describe.
  virtual HostCondition Open(const std::string& path, Access access, FileHandle& handle) = 0;

  // Creates a new, empty ordinary file open for writing. Fails with kExists when the name is
  // taken by anything, a dangling symbolic link included.
  virtual HostCondition Create(const std::string& path, FileHandle& handle) = 0;

  virtual HostCondition Describe(FileHandle handle, FileInfo& info) = 0;

  // One host call: `count` is how many bytes came (0 at the end of the data).
  virtual HostCondition Read(FileHandle handle, char* buffer, size_t size, size_t& count) = 0;

  // One host call: `count` is how many bytes the host took, which may be fewer than `size`.
  virtual HostCondition Write(FileHandle handle, const char* data, size_t size, size_t& count) = 0;

  // The same transfers at a given offset of a regular file, leaving the handle's own position
  // alone. They take no lock on that position, which a process with more than one thread
  // otherwise pays for on every call.
  virtual HostCondition ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                               size_t& count) = 0;
  virtual HostCondition WriteAt(FileHandle handle, const char* data, size_t size, uint64_t offset,
                                size_t& count) = 0;

  // Cuts the file to length zero; the next write goes to its start.
  virtual HostCondition Truncate(FileHandle handle) = 0;

  // The handle is gone afterwards, whatever the condition says.
  virtual HostCondition Close(FileHandle handle) = 0;

  // Creates a new, empty ordinary file open for writing, under a fresh hidden name
  // "DIRECTORY/.NAME.XXXXXX" that is given in `path`. Its permission bits are `mode` when one
  // is given, else those that Create would give a new file.
  virtual HostCondition CreateHidden(const std::string& directory, const std::string& name,
                                     const uint32_t* mode, std::string& path,
                                     FileHandle& handle) = 0;

  // The file's data reaches the medium before this returns.
  virtual HostCondition Sync(FileHandle handle) = 0;

  // Gives the entry at `from` the name `to` in one step, replacing what was there.
  virtual HostCondition Rename(const std::string& from, const std::string& to) = 0;

  // Removes the name `path` (not a directory).
  virtual HostCondition RemoveFile(const std::string& path) = 0;

  // Whether a lock that conflicts with reading (kRead) or writing (kWrite) any part of the file
  // is held by another process, or through another open of the file (even this process's own).
  virtual HostCondition LockHeldByOther(FileHandle handle, Access access, bool& held) = 0;

  // Locks the whole file through this open of it until the handle is closed: a read lock
  // (kRead), which others may share, or a write lock (kWrite), which no one else may hold any
  // lock beside. Closing any other handle of the same file leaves it in place. kLocked when a
  // lock of someone else is in the way; any other condition means the host keeps no such locks
  // for this file, and nothing is locked.
  virtual HostCondition Lock(FileHandle handle, Access access) = 0;
};

}  // namespace varnox::platform
