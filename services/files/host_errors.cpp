#include "services/files/host_errors.h"

#include "services/text/errors.h"

namespace varnox {

using platform::HostCondition;

namespace {

// Failures of the medium or of the host itself mean the same whatever was being done.
uint16_t DeviceFailure(HostCondition condition) {
  switch (condition) {
    case HostCondition::kIoError:
      return kDeviceIoError;
    case HostCondition::kNoDevice:
      return kDeviceUnavailable;
    case HostCondition::kReadOnlyMedium:
      return kPermissionDenied;  // a write-protected medium
    case HostCondition::kLocked:
      return kPermissionDenied;  // another process's lock or hold on the file
    case HostCondition::kNoMemory:
      return kOutOfMemory;
    default:
      return 0;
  }
}

}  // namespace

uint16_t ErrorForHost(HostStep step, HostCondition condition) {
  if (uint16_t device = DeviceFailure(condition)) return device;
  const bool denied =
      condition == HostCondition::kAccessDenied || condition == HostCondition::kIsDirectory;
  switch (step) {
    case HostStep::kSearch:
      if (condition == HostCondition::kNotFound || condition == HostCondition::kNotDirectory) {
        return kPathNotFound;
      }
      if (denied) return kPathFileAccessError;
      if (condition == HostCondition::kNoHandles) return kTooManyFiles;
      return kDeviceIoError;
    case HostStep::kOpenInput:
      if (condition == HostCondition::kNotDirectory) return kPathNotFound;
      if (condition == HostCondition::kNoHandles) return kTooManyFiles;
      if (denied) return kPathFileAccessError;
      return kFileNotFound;  // a missing file and every other refusal of an input open
    case HostStep::kOpenOutput:
      if (condition == HostCondition::kNotFound || condition == HostCondition::kNotDirectory) {
        return kPathNotFound;
      }
      if (denied) return kPathFileAccessError;
      return kTooManyFiles;  // no handle left, and every other refusal of an output open
    case HostStep::kCreate:
      if (condition == HostCondition::kNotFound || condition == HostCondition::kNotDirectory) {
        return kPathNotFound;
      }
      if (denied || condition == HostCondition::kExists) return kPathFileAccessError;
      return kTooManyFiles;  // no handle, no room for the entry, any other refusal
    case HostStep::kRead:
      if (denied) return kPathFileAccessError;
      return kDeviceIoError;
    case HostStep::kTransfer:
      if (condition == HostCondition::kNoSpace || condition == HostCondition::kTooBig) {
        return kDiskFull;
      }
      return kPathFileAccessError;
    case HostStep::kClose:
      if (condition == HostCondition::kNoSpace || condition == HostCondition::kTooBig) {
        return kDiskFull;
      }
      if (denied) return kPathFileAccessError;
      return kDeviceIoError;
  }
  return kDeviceIoError;
}

void RaiseSearchFailure(HostCondition condition) {
  switch (condition) {
    case HostCondition::kIoError:
    case HostCondition::kNoDevice:
    case HostCondition::kNoMemory:
      RaiseError(DeviceFailure(condition));
    case HostCondition::kNoHandles:
      RaiseError(kTooManyFiles);  // could not look, which is not the same as nothing there
    default:
      return;
  }
}

}  // namespace varnox
