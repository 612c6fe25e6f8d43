// The host calls that replace a file whole: a new file beside the old one, named at the end.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_ending_signals.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_io.h"

namespace varnox::platform {

namespace {

HostCondition LastError() {
  return HostConditionFromErrno(errno);
}

constexpr int kNewFileFlags = O_RDWR | O_NOCTTY | O_CLOEXEC;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as every new file

// The hidden file of the run that nothing has renamed or removed yet, for a fatal signal's
// handler to remove: a copy of its path in static storage, published by the flag.
char g_hidden_path[PATH_MAX];
std::atomic<bool> g_hidden_path_set{false};

void NoteHiddenFile(const std::string& path) {
  g_hidden_path_set.store(false);
  if (path.size() >= sizeof g_hidden_path) return;
  std::memcpy(g_hidden_path, path.c_str(), path.size() + 1);
  g_hidden_path_set.store(true);
}

void ForgetHiddenFile(const std::string& path) {
  if (g_hidden_path_set.load() && path == g_hidden_path) g_hidden_path_set.store(false);
}

// ".STEM.XXXXXXXX" in `directory`, the last part from the kernel's random source, so that runs
// side by side and a name left by a killed run never meet.
std::string HiddenName(const std::string& directory, const std::string& stem) {
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    // A taken name is tried again with the next value, so this need only differ between runs.
    bits = (static_cast<uint64_t>(getpid()) << 20) ^ static_cast<uint64_t>(time(nullptr));
  }
  bits += counter.fetch_add(1);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name = directory;
  if (name.empty() || name.back() != '/') name += '/';
  name += '.';
  // Cut so that the whole name stays within the 255 bytes a directory entry may have.
  name += stem.substr(0, 200);
  name += '.';
  for (int i = 0; i < 8; ++i, bits >>= 5) name += kDigits[bits & 31];
  return name;
}

constexpr int kNameTries = 100;

// The path by which an open descriptor can be linked without the capability that
// AT_EMPTY_PATH needs.
std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The extended attribute that holds a file's access control list.
constexpr char kAccessList[] = "system.posix_acl_access";

// The inode flags that chattr lets a user set, but for those that change what writing does:
// append-only and immutable outputs are refused before a new file is made.
constexpr int kCopiedInodeFlags = FS_FL_USER_MODIFIABLE & ~(FS_APPEND_FL | FS_IMMUTABLE_FL);

// How a file system without inode flags answers FS_IOC_GETFLAGS.
bool KeepsNoInodeFlags(int error) {
  return error == ENOTTY || error == ENOTSUP || error == ENOSYS || error == EINVAL;
}

}  // namespace

namespace posix {

void RemoveHiddenFileOnSignal() {
  if (g_hidden_path_set.load()) unlink(g_hidden_path);
}

}  // namespace posix

HostCondition PosixFileSystem::ResolveLinks(const std::string& path, std::string& resolved) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  if (!real) return LastError();
  resolved = real.get();
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::NameTaken(const std::string& path, bool& taken) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    taken = true;
    return HostCondition::kNone;
  }
  if (errno != ENOENT) return LastError();
  taken = false;
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::CreateUnnamed(const std::string& directory, FileHandle& handle) {
  const int fd = posix::RetryOnInterrupt(
      [&] { return open(directory.c_str(), O_TMPFILE | kNewFileFlags, kNewFileMode); });
  if (fd < 0) return LastError();
  // Without /proc the file could never be given a name.
  struct stat st {};
  if (stat(DescriptorPath(fd).c_str(), &st) != 0) {
    close(fd);
    return HostCondition::kOther;
  }
  return HandOut(fd, handle);
}

HostCondition PosixFileSystem::CreateHidden(const std::string& directory, const std::string& stem,
                                            FileHandle& handle, std::string& path) {
  for (int tries = 0; tries < kNameTries; ++tries) {
    const std::string name = HiddenName(directory, stem);
    // Made and noted with the ending signals held, so that a signal's handler removes the new
    // file if it was made, and never a file of that name that is another's.
    int fd = -1;
    {
      const posix::EndingSignalsHeld held;
      // O_EXCL: never a name that is taken, nor a link lying there.
      fd = posix::RetryOnInterrupt(
          [&] { return open(name.c_str(), O_CREAT | O_EXCL | kNewFileFlags, kNewFileMode); });
      if (fd >= 0) NoteHiddenFile(name);
    }
    if (fd >= 0) {
      path = name;
      return HandOut(fd, handle);
    }
    const int error = errno;
    if (error != EEXIST) return HostConditionFromErrno(error);
  }
  return HostCondition::kExists;
}

HostCondition PosixFileSystem::LinkHidden(FileHandle handle, const std::string& directory,
                                          const std::string& stem, std::string& path) {
  const std::string source = DescriptorPath(handle);
  for (int tries = 0; tries < kNameTries; ++tries) {
    const std::string name = HiddenName(directory, stem);
    bool linked = false;
    {
      const posix::EndingSignalsHeld held;  // as in CreateHidden
      linked = linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (linked) NoteHiddenFile(name);
    }
    if (linked) {
      path = name;
      return HostCondition::kNone;
    }
    const int error = errno;
    if (error != EEXIST) return HostConditionFromErrno(error);
  }
  return HostCondition::kExists;
}

HostCondition PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return LastError();
  ForgetHiddenFile(from);
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return LastError();
  ForgetHiddenFile(path);
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::Sync(FileHandle handle) {
  if (posix::RetryOnInterrupt([&] { return fsync(handle); }) != 0) return LastError();
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::SyncDirectory(const std::string& directory) {
  const int fd = posix::RetryOnInterrupt(
      [&] { return open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return LastError();
  const int synced = posix::RetryOnInterrupt([&] { return fsync(fd); });
  const int error = errno;
  close(fd);
  // Some file systems cannot sync a directory; the rename stands all the same.
  if (synced != 0 && error != EINVAL && error != ENOTSUP) return HostConditionFromErrno(error);
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::SetMode(FileHandle handle, uint32_t mode) {
  if (fchmod(handle, static_cast<mode_t>(mode & 07777)) != 0) return LastError();
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::SetOwner(FileHandle handle, uint32_t owner, uint32_t group) {
  if (fchown(handle, static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) {
    return LastError();
  }
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::CopyExtendedAttributes(FileHandle from, FileHandle to) {
  std::vector<char> names;
  ssize_t listed = flistxattr(from, nullptr, 0);
  if (listed < 0 && errno != ENOTSUP) return LastError();
  if (listed > 0) {
    names.resize(static_cast<size_t>(listed));
    listed = flistxattr(from, names.data(), names.size());
    if (listed < 0) return LastError();
    names.resize(static_cast<size_t>(listed));
  }
  bool hasAccessList = false;
  std::vector<char> value;
  for (size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    if (std::strcmp(name, kAccessList) == 0) hasAccessList = true;
    ssize_t size = fgetxattr(from, name, nullptr, 0);
    if (size < 0) return LastError();
    value.resize(static_cast<size_t>(size));
    size = fgetxattr(from, name, value.data(), value.size());
    if (size < 0) return LastError();
    if (fsetxattr(to, name, value.data(), static_cast<size_t>(size), 0) != 0) return LastError();
  }
  // A new file in a directory with a default list was given that list; the old file's
  // permissions are its mode bits alone, and the mode set later makes them the new file's.
  if (!hasAccessList && fremovexattr(to, kAccessList) != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    return LastError();
  }
  return HostCondition::kNone;
}

HostCondition PosixFileSystem::CopyInodeFlags(FileHandle from, FileHandle to) {
  int old = 0;
  if (ioctl(from, FS_IOC_GETFLAGS, &old) != 0) {
    // A file system that keeps no such flags: the old file has none to keep.
    return KeepsNoInodeFlags(errno) ? HostCondition::kNone : LastError();
  }
  int flags = 0;
  if (ioctl(to, FS_IOC_GETFLAGS, &flags) != 0) {
    if ((old & kCopiedInodeFlags) == 0 && KeepsNoInodeFlags(errno)) return HostCondition::kNone;
    return LastError();
  }
  // The new file may have taken flags from its directory that the old one did not have.
  const int wanted = (flags & ~kCopiedInodeFlags) | (old & kCopiedInodeFlags);
  if (wanted == flags) return HostCondition::kNone;
  if (ioctl(to, FS_IOC_SETFLAGS, &wanted) != 0) return LastError();
  return HostCondition::kNone;
}

}  // namespace varnox::platform
