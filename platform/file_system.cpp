#include "platform/file_system.h"

namespace varnox::platform {

// The result points to a string literal, so it stays valid for the whole run and the caller must
// not free it.
const char* HostConditionName(HostCondition condition) {
  switch (condition) {
    case HostCondition::kNone:
      return "none";
    case HostCondition::kNotFound:
      return "not found";
    case HostCondition::kNotDirectory:
      return "not a directory";
    case HostCondition::kIsDirectory:
      return "is a directory";
    case HostCondition::kAccessDenied:
      return "access denied";
    case HostCondition::kExists:
      return "exists";
    case HostCondition::kNoHandles:
      return "no handles";
    case HostCondition::kNoSpace:
      return "no space";
    case HostCondition::kTooBig:
      return "too big";
    case HostCondition::kLocked:
      return "locked";
    case HostCondition::kReadOnlyMedium:
      return "read-only medium";
    case HostCondition::kIoError:
      return "I/O error";
    case HostCondition::kNoDevice:
      return "no device";
    case HostCondition::kNoMemory:
      return "no memory";
    case HostCondition::kOther:
      return "other";
  }
  // Reached only by a value outside the enumeration. With no default case above, compilers can
  // warn when a new condition has no name here.
  return "?";
}

const char* FileSystemKindName(FileSystemKind kind) {
  switch (kind) {
    case FileSystemKind::kOrdinary:
      return "";
    case FileSystemKind::kProc:
      return "proc";
    case FileSystemKind::kSysfs:
      return "sysfs";
    case FileSystemKind::kCgroup:
      return "cgroup";
    case FileSystemKind::kCgroup2:
      return "cgroup2";
    case FileSystemKind::kDebugfs:
      return "debugfs";
    case FileSystemKind::kTracefs:
      return "tracefs";
    case FileSystemKind::kSecurityfs:
      return "securityfs";
    case FileSystemKind::kBpf:
      return "bpf";
    case FileSystemKind::kPstore:
      return "pstore";
    case FileSystemKind::kEfivarfs:
      return "efivarfs";
    case FileSystemKind::kConfigfs:
      return "configfs";
  }
  return "";
}

HostCondition WriteWhole(FileSystem& files, FileHandle handle, const char* data, size_t size,
                         uint64_t offset, size_t& written) {
  written = 0;
  while (written < size) {
    size_t taken = 0;
    const HostCondition condition =
        files.WriteAt(handle, data + written, size - written, offset + written, taken);
    written += taken;
    if (condition != HostCondition::kNone) return condition;
    if (taken == 0) return HostCondition::kNoSpace;
  }
  return HostCondition::kNone;
}

}  // namespace varnox::platform
