#include "services/files/line_file_open.h"

#include "services/files/host_errors.h"
#include "services/files/host_lookup.h"
#include "services/text/errors.h"

namespace varnox {

using platform::FileType;
using platform::HostCondition;

namespace {

constexpr uint32_t kAnyWriteBit = 0222;

bool SameEntry(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

// Holds the file against other runs for as long as the handle is open: a run that would write
// it, or read it while it is written, finds the lock and is refused. A host that keeps no locks
// for the file leaves it unguarded, which is no failure.
void HoldAgainstOthers(platform::FileSystem& files, platform::FileHandle handle,
                       platform::Access access) {
  if (files.Lock(handle, access) == HostCondition::kLocked) RaiseError(kPermissionDenied);
}

}  // namespace

OpenTarget FindOpenTarget(platform::FileSystem& files, const PathResolution& resolution,
                          FileMode mode, LineFileFailure& note) {
  const HostDirectory directory = LocateDirectory(
      files, resolution, mode == FileMode::kOutput ? NameUse::kWrite : NameUse::kRead);
  if (directory.outcome == HostDirectory::Outcome::kMissing) RaiseError(kPathNotFound);
  if (directory.outcome == HostDirectory::Outcome::kAmbiguous) {
    note.ambiguousFolder = directory.part;
    note.folderCandidates = directory.candidates;
    RaiseError(kPathNotFound);
  }
  if (directory.outcome == HostDirectory::Outcome::kFailed) {
    RaiseError(ErrorForHost(HostStep::kSearch, directory.condition));
  }
  // "DIR\" names the directory itself, which is no file to open.
  if (resolution.resolved.lastPartEmpty) RaiseError(kPathFileAccessError);

  const std::string& name = resolution.parts.back();
  const HostEntry entry = FindEntry(files, directory.path, name,
                                    mode == FileMode::kOutput ? NameUse::kWrite : NameUse::kRead);
  OpenTarget target;
  if (entry.condition == HostCondition::kNone) {
    target.exists = true;
    target.path = entry.path;
    target.info = entry.info;
    return target;
  }
  if (entry.condition != HostCondition::kNotFound) {
    RaiseError(ErrorForHost(HostStep::kSearch, entry.condition));
  }
  if (mode == FileMode::kInput) RaiseError(kFileNotFound);
  // A new file takes the name exactly as the user wrote it, without its padding blanks.
  if (name.find_first_not_of(' ') == std::string::npos) {
    RaiseError(kPathFileAccessError);  // a name of blanks alone
  }
  target.path = JoinHostPath(directory.path, name);
  return target;
}

OpenedFile OpenExisting(platform::FileSystem& files, const OpenTarget& target, FileMode mode) {
  const bool output = mode == FileMode::kOutput;
  if (target.info.type != FileType::kRegular) RaiseError(kPathFileAccessError);
  if (output && (target.info.mode & kAnyWriteBit) == 0) RaiseError(kPathFileAccessError);

  const platform::Access access = output ? platform::Access::kWrite : platform::Access::kRead;
  platform::FileHandle handle = -1;
  if (HostCondition opened = files.Open(target.path, access, handle);
      opened != HostCondition::kNone) {
    RaiseError(ErrorForHost(output ? HostStep::kOpenOutput : HostStep::kOpenInput, opened));
  }
  // A refusal from here on closes the file again as it leaves.
  OpenedFile result{platform::OwnedHandle(files, handle), {}};

  // The entry may have been swapped for another since it was looked at.
  if (HostCondition described = files.Describe(handle, result.identity);
      described != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kSearch, described));
  }
  if (result.identity.type != FileType::kRegular || !SameEntry(result.identity, target.info)) {
    RaiseError(kPathFileAccessError);
  }

  // A host that cannot report locks has none that could be in the way.
  bool locked = false;
  if (files.LockHeldByOther(handle, access, locked) == HostCondition::kNone && locked) {
    RaiseError(kPermissionDenied);
  }
  // The probe above is looked at first because the lock taken here would be in its way.
  HoldAgainstOthers(files, handle, access);
  return result;
}

OpenedFile CreateOutput(platform::FileSystem& files, const OpenTarget& target) {
  platform::FileHandle handle = -1;
  if (HostCondition created = files.Create(target.path, handle); created != HostCondition::kNone) {
    // A file that was not there when the name was looked up and is there now was made by
    // another run that got the same output, moments earlier.
    platform::FileInfo now;
    if (created == HostCondition::kExists && files.Stat(target.path, now) == HostCondition::kNone &&
        now.type == FileType::kRegular) {
      RaiseError(kPermissionDenied);
    }
    RaiseError(ErrorForHost(HostStep::kCreate, created));
  }
  OpenedFile result{platform::OwnedHandle(files, handle), {}};
  if (HostCondition described = files.Describe(handle, result.identity);
      described != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kCreate, described));
  }
  HoldAgainstOthers(files, handle, platform::Access::kWrite);
  return result;
}

}  // namespace varnox
