/*
 * Replaces an output file by way of a second file in the same directory. PrepareReplacement makes
 * that file and copies the old one's ownership and attributes to it, or settles for writing in
 * place and says why. newHandle is to be filled before PublishReplacement, which syncs it, gives
 * it a hidden name if it has none, and renames it over the output. OutputReplacement carries the
 * state between these steps; DiscardReplacement may be called more than once, since it clears what
 * it has released.
 */
#include "services/files/output_replacement.h"

#include <array>

#include "services/files/host_errors.h"
#include "services/text/errors.h"

namespace varnox {

using platform::HostCondition;

namespace {

// The root's slash is kept: "/FILES.ANS" gives "/", where the substring alone would be empty;
// "/OUT/FILES.ANS" gives "/OUT".
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// The old file's owner, group, permission bits and extended attributes on the new one; the
// owner first, since changing it takes away the set-user and set-group bits.
InPlaceReason KeepWhatTheOldFileHas(platform::FileSystem& files, OutputReplacement& replacement,
                                    const platform::FileInfo& old) {
  // Asked even when they are the new file's already: giving a file its own owner is allowed.
  if (files.SetOwner(replacement.newHandle, old.owner, old.group) != HostCondition::kNone) {
    return InPlaceReason::kOwner;
  }
  if (files.CopyExtendedAttributes(replacement.heldHandle, replacement.newHandle) !=
      HostCondition::kNone) {
    return InPlaceReason::kAttributes;
  }
  // After the attributes, since an access control list carries permission bits of its own.
  if (files.SetMode(replacement.newHandle, old.mode) != HostCondition::kNone) {
    return InPlaceReason::kOwner;
  }
  return InPlaceReason::kNone;
}

// The rare way out when the rename is refused: the output file itself receives the new
// contents. A new output is made for it first.
void CopyInPlace(platform::FileSystem& files, OutputReplacement& replacement) {
  if (replacement.heldHandle < 0) {
    if (HostCondition created = files.Create(replacement.publishPath, replacement.heldHandle);
        created != HostCondition::kNone) {
      replacement.heldHandle = -1;
      RaiseError(ErrorForHost(HostStep::kCreate, created));
    }
  } else if (HostCondition cut = files.Truncate(replacement.heldHandle);
             cut != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kTransfer, cut));
  }
  std::array<char, 65536> block;
  uint64_t offset = 0;
  for (;;) {
    size_t count = 0;
    if (HostCondition read =
            files.ReadAt(replacement.newHandle, block.data(), block.size(), offset, count);
        read != HostCondition::kNone) {
      RaiseError(ErrorForHost(HostStep::kRead, read));
    }
    if (count == 0) break;
    // WriteAt may take less than it was given, so the rest of the block is offered again: if 40000
    // of 65536 bytes are taken, the next call starts 40000 bytes further on with 25536 left.
    for (size_t done = 0; done < count;) {
      size_t taken = 0;
      if (HostCondition written = files.WriteAt(replacement.heldHandle, block.data() + done,
                                                count - done, offset + done, taken);
          written != HostCondition::kNone) {
        RaiseError(ErrorForHost(HostStep::kTransfer, written));
      }
      // No error and no progress would repeat this loop for ever, so it counts as a full disk.
      if (taken == 0) RaiseError(kDiskFull);
      done += taken;
    }
    offset += count;
  }
  if (HostCondition synced = files.Sync(replacement.heldHandle); synced != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kClose, synced));
  }
}

}  // namespace

OutputReplacement PrepareReplacement(platform::FileSystem& files, const std::string& path,
                                     platform::FileHandle held,
                                     const platform::FileInfo& heldInfo) {
  OutputReplacement replacement;
  replacement.heldHandle = held;
  replacement.existed = held >= 0;
  replacement.publishPath = path;
  if (replacement.existed) {
    // A rename would move only this name to the new file and leave the other names on the old
    // contents. Returning here keeps way at kInPlace and newHandle at -1.
    if (heldInfo.linkCount > 1) {
      replacement.reason = InPlaceReason::kHardLinks;
      return replacement;
    }
    // A symbolic link stays a link: the file it leads to is the one replaced.
    if (files.ResolveLinks(path, replacement.publishPath) != HostCondition::kNone) {
      replacement.publishPath = path;
    }
  }
  // Taken from the resolved path, so that the new file lies beside the real file and the final
  // rename stays within one directory.
  replacement.directory = DirectoryOf(replacement.publishPath);

  if (files.CreateUnnamed(replacement.directory, replacement.newHandle) == HostCondition::kNone) {
    replacement.way = OutputWay::kUnnamed;
  } else if (files.CreateHidden(replacement.directory, NameOf(replacement.publishPath),
                                replacement.newHandle,
                                replacement.hiddenPath) == HostCondition::kNone) {
    replacement.way = OutputWay::kHidden;
  } else {
    replacement.newHandle = -1;
    replacement.reason = InPlaceReason::kDirectory;
    return replacement;
  }
  if (replacement.existed) {
    if (InPlaceReason reason = KeepWhatTheOldFileHas(files, replacement, heldInfo);
        reason != InPlaceReason::kNone) {
      // Drops the new file, and a hidden name with it, before falling back; way has to be reset
      // separately, since DiscardReplacement leaves it alone.
      DiscardReplacement(files, replacement);
      replacement.way = OutputWay::kInPlace;
      replacement.reason = reason;
    }
  }
  return replacement;
}

void PublishReplacement(platform::FileSystem& files, OutputReplacement& replacement) {
  // Runs on return and on a raised error alike, so that the new file is closed and a hidden name
  // still recorded is removed on each path out.
  struct CloseNewFile {
    platform::FileSystem& files;
    OutputReplacement& replacement;
    ~CloseNewFile() { DiscardReplacement(files, replacement); }
  } closeNewFile{files, replacement};

  // The contents go to the medium before the rename, or a crash could leave the output's name on a
  // file whose data was never stored.
  if (HostCondition synced = files.Sync(replacement.newHandle); synced != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kClose, synced));
  }
  if (replacement.way == OutputWay::kUnnamed) {
    if (HostCondition linked =
            files.LinkHidden(replacement.newHandle, replacement.directory,
                             NameOf(replacement.publishPath), replacement.hiddenPath);
        linked != HostCondition::kNone) {
      // No hidden name was made, so there is none for the closing DiscardReplacement to remove.
      replacement.hiddenPath.clear();
      RaiseError(ErrorForHost(HostStep::kClose, linked));
    }
  }
  const HostCondition renamed = files.Rename(replacement.hiddenPath, replacement.publishPath);
  if (renamed == HostCondition::kAccessDenied) {
    // A directory whose sticky bit keeps others' files from being replaced, and the like.
    CopyInPlace(files, replacement);
    replacement.way = OutputWay::kInPlace;
    replacement.reason = InPlaceReason::kRenameRefused;
    return;
  }
  if (renamed != HostCondition::kNone) RaiseError(ErrorForHost(HostStep::kClose, renamed));
  replacement.hiddenPath.clear();
  replacement.published = true;
  // The rename changes the directory, which needs a sync of its own for the new entry to outlast a
  // crash.
  if (HostCondition synced = files.SyncDirectory(replacement.directory);
      synced != HostCondition::kNone) {
    RaiseError(ErrorForHost(HostStep::kClose, synced));
  }
}

void DiscardReplacement(platform::FileSystem& files, OutputReplacement& replacement) {
  if (!replacement.hiddenPath.empty()) {
    (void)files.RemoveFile(replacement.hiddenPath);
    replacement.hiddenPath.clear();
  }
  if (replacement.newHandle >= 0) {
    (void)files.Close(replacement.newHandle);
    replacement.newHandle = -1;
  }
}

}  // namespace varnox
