#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/posix/posix_io.h"

namespace varnox::platform {

HostCondition HostConditionFromErrno(int error) {
  switch (error) {
    case 0:
      return HostCondition::kNone;
    case ENOENT:
    case ELOOP:  // a ring of symbolic links leads nowhere, like a dangling one
      return HostCondition::kNotFound;
    case ENOTDIR:
      return HostCondition::kNotDirectory;
    case EISDIR:
      return HostCondition::kIsDirectory;
    case EACCES:
    case EPERM:
      return HostCondition::kAccessDenied;
    case EEXIST:
      return HostCondition::kExists;
    case EMFILE:
    case ENFILE:
      return HostCondition::kNoHandles;
    case ENOSPC:
    case EDQUOT:
      return HostCondition::kNoSpace;
    case EFBIG:
      return HostCondition::kTooBig;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY:
      return HostCondition::kLocked;
    case EROFS:
      return HostCondition::kReadOnlyMedium;
    case EIO:
    case ESTALE:
      return HostCondition::kIoError;
    case ENXIO:
    case ENODEV:
      return HostCondition::kNoDevice;
    case ENOMEM:
      return HostCondition::kNoMemory;
    default:
      return HostCondition::kOther;
  }
}

namespace {

HostCondition LastError() {
  return HostConditionFromErrno(errno);
}

FileInfo InfoFromStat(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode)) {
    info.type = FileType::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    info.type = FileType::kDirectory;
  } else {
    info.type = FileType::kOther;
  }
  info.mode = static_cast<uint32_t>(st.st_mode & 07777);
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  info.size = static_cast<uint64_t>(st.st_size);
  info.linkCount = static_cast<uint64_t>(st.st_nlink);
  info.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  info.modifiedNanoseconds = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  info.owner = static_cast<uint32_t>(st.st_uid);
  info.group = static_cast<uint32_t>(st.st_gid);
  return info;
}

// statfs's f_type of an overlay mount.
constexpr decltype(statfs::f_type) kOverlayMagic = 0x794C7630;

// The kernel's pseudo file systems by statfs's f_type (linux/magic.h, which lacks configfs's).
FileSystemKind KindOfMagic(decltype(statfs::f_type) magic) {
  constexpr decltype(statfs::f_type) kConfigfsMagic = 0x62656570;
  switch (magic) {
    case PROC_SUPER_MAGIC:
      return FileSystemKind::kProc;
    case SYSFS_MAGIC:
      return FileSystemKind::kSysfs;
    case CGROUP_SUPER_MAGIC:
      return FileSystemKind::kCgroup;
    case CGROUP2_SUPER_MAGIC:
      return FileSystemKind::kCgroup2;
    case DEBUGFS_MAGIC:
      return FileSystemKind::kDebugfs;
    case TRACEFS_MAGIC:
      return FileSystemKind::kTracefs;
    case SECURITYFS_MAGIC:
      return FileSystemKind::kSecurityfs;
    case BPF_FS_MAGIC:
      return FileSystemKind::kBpf;
    case PSTOREFS_MAGIC:
      return FileSystemKind::kPstore;
    case EFIVARFS_MAGIC:
      return FileSystemKind::kEfivarfs;
    case kConfigfsMagic:
      return FileSystemKind::kConfigfs;
    default:
      return FileSystemKind::kOrdinary;
  }
}

// Flags of every open: no waiting on a FIFO or device, no controlling terminal, and no handle
// leaking into a program started later.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The handles that the file systems of the process have handed out and that are not closed.
std::atomic<size_t> g_files_open{0};

}  // namespace

size_t posix::FilesOpen() {
  return g_files_open.load();
}

HostCondition PosixFileSystem::HandOut(int fd, FileHandle& handle) {
  g_files_open.fetch_add(1);
  handle = fd;
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::WorkingDirectory(std::string& directory) {
  std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
  if (!path) return LastError();
  directory = path.get();
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::ListDirectory(const std::string& directory,
                                             std::vector<std::string>& names) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return LastError();
  names.clear();
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return LastError();
}

HostCondition PosixFileSystem::CanListDirectory(const std::string& directory) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  return dir ? HostCondition::kNone : LastError();
}

HostCondition PosixFileSystem::ListDirectoryFacts(const std::string& directory,
                                                  std::vector<EntryFacts>& entries) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
  if (!dir) return LastError();
  entries.clear();
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryFacts facts;
    facts.name = name;
    // From the folder's own descriptor: no path to walk again for each entry.
    struct stat st {};
    if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) == 0) {
      facts.info = InfoFromStat(st);
    } else {
      facts.condition = LastError();
    }
    entries.push_back(std::move(facts));
  }
  return LastError();
}

HostCondition PosixFileSystem::Stat(const std::string& path, FileInfo& info) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return LastError();
  info = InfoFromStat(st);
  struct statfs medium {};
  info.onOverlay = statfs(path.c_str(), &medium) == 0 && medium.f_type == kOverlayMagic;
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::Open(const std::string& path, Access access, FileHandle& handle) {
  const int flags = (access == Access::kRead ? O_RDONLY : O_WRONLY) | kOpenFlags;
  const int fd = posix::RetryOnInterrupt([&] { return open(path.c_str(), flags); });
  if (fd < 0) return LastError();
  return HandOut(fd, handle);
}

HostCondition PosixFileSystem::Create(const std::string& path, FileHandle& handle) {
  // O_EXCL: never follow a link lying where the new file goes, never reuse an existing file.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | kOpenFlags;
  const int fd = posix::RetryOnInterrupt([&] { return open(path.c_str(), flags, 0666); });
  if (fd < 0) return LastError();
  return HandOut(fd, handle);
}

HostCondition PosixFileSystem::Describe(FileHandle handle, FileInfo& info) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return LastError();
  info = InfoFromStat(st);
  struct statfs medium {};
  info.onOverlay = fstatfs(handle, &medium) == 0 && medium.f_type == kOverlayMagic;
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::DescribeStandardStream(StandardStream stream, FileInfo& info) {
  switch (stream) {
    case StandardStream::kInput:
      return Describe(STDIN_FILENO, info);
    case StandardStream::kOutput:
      return Describe(STDOUT_FILENO, info);
    case StandardStream::kError:
      break;
  }
  return Describe(STDERR_FILENO, info);
}

HostCondition PosixFileSystem::FileSystemOf(const std::string& path, FileSystemKind& kind) {
  struct statfs medium {};
  if (posix::RetryOnInterrupt([&] { return statfs(path.c_str(), &medium); }) != 0) {
    return LastError();
  }
  kind = KindOfMagic(medium.f_type);
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::FileSystemOfStandardStream(StandardStream stream,
                                                          FileSystemKind& kind) {
  const int descriptor = stream == StandardStream::kInput    ? STDIN_FILENO
                         : stream == StandardStream::kOutput ? STDOUT_FILENO
                                                             : STDERR_FILENO;
  struct statfs medium {};
  if (posix::RetryOnInterrupt([&] { return fstatfs(descriptor, &medium); }) != 0) {
    return LastError();
  }
  kind = KindOfMagic(medium.f_type);
  return HostCondition::kNone;
}

// Every transfer names its offset (pread and pwrite, never read and write). The files
// transferred are regular files and each caller keeps where it stands in its own, so no transfer
// needs the position the kernel keeps for an open file: on Linux, read and write lock that
// position on every call while another thread shares the descriptor table, and pread and pwrite
// never do.

HostCondition PosixFileSystem::ReadAt(FileHandle handle, char* buffer, size_t size, uint64_t offset,
                                      size_t& count) {
  const ssize_t n = posix::RetryOnInterrupt(
      [&] { return pread(handle, buffer, size, static_cast<off_t>(offset)); });
  if (n < 0) return LastError();
  count = static_cast<size_t>(n);
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::WriteAt(FileHandle handle, const char* data, size_t size,
                                       uint64_t offset, size_t& count) {
  const ssize_t n = posix::RetryOnInterrupt(
      [&] { return pwrite(handle, data, size, static_cast<off_t>(offset)); });
  if (n < 0) return LastError();
  count = static_cast<size_t>(n);
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::Truncate(FileHandle handle) {
  if (ftruncate(handle, 0) != 0) return LastError();
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::Close(FileHandle handle) {
  // Not retried on EINTR: Linux has released the descriptor by then. Only a handle that was
  // never open (EBADF) stays.
  const int closed = close(handle);
  if (closed == 0 || errno != EBADF) g_files_open.fetch_sub(1);
  if (closed != 0) return LastError();
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::LockHeldByOther(FileHandle handle, Access access, bool& held) {
  struct flock probe {};
  probe.l_type = access == Access::kRead ? F_RDLCK : F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  if (fcntl(handle, F_GETLK, &probe) != 0) return LastError();
  held = probe.l_type != F_UNLCK;
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::Lock(FileHandle handle, Access access) {
  // An open file description lock: it belongs to this open alone, so closing another handle
  // of the same file (a second open of the list as the header) does not drop it, and the
  // probe above, run by another process or through another open, sees it.
  struct flock lock {};
  lock.l_type = access == Access::kRead ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  lock.l_pid = 0;  // must be 0 for this kind of lock
  if (fcntl(handle, F_OFD_SETLK, &lock) == 0) return HostCondition::kNone;
  if (errno == EAGAIN || errno == EACCES) return HostCondition::kLocked;
  // ENOLCK, EINVAL (a file system or kernel without these locks) and the like.
  return LastError();
}

}  // namespace varnox::platform
