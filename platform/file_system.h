// The host's file system as the services see it: a working directory, directory listings,
// file facts, and plain byte transfers on open files.
//
// Every call reports how it went as a HostCondition instead of throwing; the services decide
// which numbered error a condition becomes, because that depends on what they were doing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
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
  uint32_t owner = 0;  // user and group ids
  uint32_t group = 0;
  // On an overlay file system, whose views of one file can carry different device numbers.
  bool onOverlay = false;
  uint64_t size = 0;       // bytes, for a regular file
  uint64_t linkCount = 0;  // names the entry has (hard links)
  // Last change of the contents, in whole seconds since 1970 and the nanoseconds past them.
  int64_t modifiedSeconds = 0;
  uint32_t modifiedNanoseconds = 0;
};

// The kind of file system an entry is on, as far as the programs tell kinds apart: a kernel's
// pseudo file system, whose files are the kernel's own state and settings (root writing
// /proc/sys/kernel/hostname renames the machine), or any other. tmpfs, and devtmpfs under /dev,
// are ordinary here.
enum class FileSystemKind {
  kOrdinary,
  kProc,
  kSysfs,
  kCgroup,
  kCgroup2,
  kDebugfs,
  kTracefs,
  kSecurityfs,
  kBpf,
  kPstore,
  kEfivarfs,
  kConfigfs,
};

// The name a pseudo file system is mounted by ("proc", "sysfs", ...); empty for kOrdinary.
const char* FileSystemKindName(FileSystemKind kind);

enum class Access { kRead, kWrite };

enum class StandardStream { kInput, kOutput, kError };

using FileHandle = int;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process's working directory as an absolute host path ("/" at the root).
  virtual HostCondition WorkingDirectory(std::string& directory) = 0;

  // The names in `directory`, without "." and "..", in no particular order.
  virtual HostCondition ListDirectory(const std::string& directory,
                                      std::vector<std::string>& names) = 0;

  // Whether `directory` can be listed: it is opened as the listings open it, and none of its
  // entries is read.
  virtual HostCondition CanListDirectory(const std::string& directory) = 0;

  // The entries of `directory`, without "." and "..", in no particular order, each with its
  // facts (symbolic links followed) or the condition that kept them: one pass over a folder,
  // each entry looked up from the folder itself. `onOverlay` is not looked up.
  struct EntryFacts {
    std::string name;
    HostCondition condition = HostCondition::kNone;
    FileInfo info;
  };
  virtual HostCondition ListDirectoryFacts(const std::string& directory,
                                           std::vector<EntryFacts>& entries) = 0;

  // Facts about the entry at `path`, following symbolic links.
  virtual HostCondition Stat(const std::string& path, FileInfo& info) = 0;

  // Opens an existing entry. Never blocks and never takes a controlling terminal, whatever
  // the entry turns out to be; the caller checks what was opened with Describe.
  virtual HostCondition Open(const std::string& path, Access access, FileHandle& handle) = 0;

  // Creates a new, empty ordinary file open for writing. Fails with kExists when the name is
  // taken by anything, a dangling symbolic link included.
  virtual HostCondition Create(const std::string& path, FileHandle& handle) = 0;

  virtual HostCondition Describe(FileHandle handle, FileInfo& info) = 0;

  // The transfers, each one host call at `offset` of a regular file; the caller keeps where it
  // stands in the file. ReadAt: `count` is how many bytes came (0 at the end of the data).
  // WriteAt: `count` is how many bytes the host took, which may be fewer than `size`.
  virtual HostCondition ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                               size_t& count) = 0;
  virtual HostCondition WriteAt(FileHandle handle, const char* data, size_t size, uint64_t offset,
                                size_t& count) = 0;

  // Cuts the file to length zero.
  virtual HostCondition Truncate(FileHandle handle) = 0;

  // The handle is gone afterwards, whatever the condition says.
  virtual HostCondition Close(FileHandle handle) = 0;

  // Whether a lock that conflicts with reading (kRead) or writing (kWrite) any part of the file
  // is held by another process, or through another open of the file (even this process's own).
  virtual HostCondition LockHeldByOther(FileHandle handle, Access access, bool& held) = 0;

  // Locks the whole file through this open of it until the handle is closed: a read lock
  // (kRead), which others may share, or a write lock (kWrite), which no one else may hold any
  // lock beside. Closing any other handle of the same file leaves it in place. kLocked when a
  // lock of someone else is in the way; any other condition means the host keeps no such locks
  // for this file, and nothing is locked.
  virtual HostCondition Lock(FileHandle handle, Access access) = 0;

  // Facts about a standard stream, as the process has it open now.
  virtual HostCondition DescribeStandardStream(StandardStream stream, FileInfo& info) = 0;

  // The kind of file system that holds the entry at `path`, symbolic links followed.
  virtual HostCondition FileSystemOf(const std::string& path, FileSystemKind& kind) = 0;
  // The same for the file a standard stream is, as the process has it open now (kOrdinary for
  // a terminal or a pipe).
  virtual HostCondition FileSystemOfStandardStream(StandardStream stream, FileSystemKind& kind) = 0;

  // ---- Replacing a file whole: the new file is written beside the old one and takes its name
  // in one step at the end, so that readers see the old file or the new one, never a part.

  // `path`, an existing entry, with every symbolic link on the way and at its end followed.
  virtual HostCondition ResolveLinks(const std::string& path, std::string& resolved) = 0;
  // Whether any entry has the name `path`, a dangling symbolic link included.
  virtual HostCondition NameTaken(const std::string& path, bool& taken) = 0;
  // A new ordinary file in `directory` without a name, open for reading and writing, with the
  // permissions of a new file (0666 less the umask). Fails where the file system cannot make one
  // or the host could not give it a name later.
  virtual HostCondition CreateUnnamed(const std::string& directory, FileHandle& handle) = 0;
  // A new ordinary file in `directory` under a hidden name of its own (a point, `stem`, a point
  // and a unique part), open for reading and writing; `path` is set to its name. A fatal
  // signal removes the name (SIGKILL cannot).
  virtual HostCondition CreateHidden(const std::string& directory, const std::string& stem,
                                     FileHandle& handle, std::string& path) = 0;
  // Gives the unnamed file open as `handle` a hidden name of its own, made as CreateHidden
  // makes one.
  virtual HostCondition LinkHidden(FileHandle handle, const std::string& directory,
                                   const std::string& stem, std::string& path) = 0;
  // Puts `from` in the place of `to` in one step, replacing what `to` named.
  virtual HostCondition Rename(const std::string& from, const std::string& to) = 0;
  virtual HostCondition RemoveFile(const std::string& path) = 0;
  // Brings what was written to the file, or the entries of the directory, to the medium.
  virtual HostCondition Sync(FileHandle handle) = 0;
  virtual HostCondition SyncDirectory(const std::string& directory) = 0;
  // Permission bits (07777), owner and group of an open file.
  virtual HostCondition SetMode(FileHandle handle, uint32_t mode) = 0;
  virtual HostCondition SetOwner(FileHandle handle, uint32_t owner, uint32_t group) = 0;
  // Gives `to` every extended attribute of `from`, its access control list among them, and
  // takes from `to` an access control list that `from` lacks (one a new file inherited from its
  // directory's default), so that the two show the same permissions.
  virtual HostCondition CopyExtendedAttributes(FileHandle from, FileHandle to) = 0;
  // Gives `to` the inode flags of `from` that a user may set and that leave writing as it is
  // (no-dump, no-atime and the like: never append-only or immutable), and takes from `to` those
  // that `from` lacks. Nothing to do where `from` has none, on a file system without such
  // flags too; a flag that cannot be set is a failure.
  virtual HostCondition CopyInodeFlags(FileHandle from, FileHandle to) = 0;
};

// A host handle that its holder owns: closed when the holder goes, moved and never copied, so
// that whatever leaves an open or a close early leaves nothing open. Close tells how the host's
// close went; the close of the destructor tells no one.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  OwnedHandle(FileSystem& files, FileHandle handle) : files_(&files), handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept
      : files_(other.files_), handle_(std::exchange(other.handle_, -1)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      (void)Close();
      files_ = other.files_;
      handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
  }
  ~OwnedHandle() { (void)Close(); }

  bool IsOpen() const { return handle_ >= 0; }
  FileHandle Get() const { return handle_; }
  // Gives the handle back now; kNone when there is none.
  HostCondition Close() {
    if (handle_ < 0) return HostCondition::kNone;
    return files_->Close(std::exchange(handle_, -1));
  }

 private:
  FileSystem* files_ = nullptr;
  FileHandle handle_ = -1;
};

// Writes all `size` bytes at `offset`, one WriteAt after another while each takes some: a
// write the host cuts short (a signal on a network or FUSE file system) is no failure. kNoSpace
// when the host takes no byte of what is left. `written` is how many bytes the file took.
HostCondition WriteWhole(FileSystem& files, FileHandle handle, const char* data, size_t size,
                         uint64_t offset, size_t& written);

}  // namespace varnox::platform
