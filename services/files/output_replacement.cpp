#include "services/files/output_replacement.h"

#include <array>
#include <string>
#include <utility>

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

// The old file's owner, group, permission bits, extended attributes and inode flags on the new
// one; the owner first, since changing it takes away the set-user and set-group bits.
InPlaceReason KeepWhatTheOldFileHas(platform::FileSystem& files, OutputReplacement& replacement,
                                    const platform::FileInfo& old) {
  // Asked even when they are the new file's already: giving a file its own owner is allowed.
  const platform::FileHandle held = replacement.output.Get();
  const platform::FileHandle made = replacement.newFile.Handle();
  if (files.SetOwner(made, old.owner, old.group) != HostCondition::kNone) {
    return InPlaceReason::kOwner;
  }
  if (files.CopyExtendedAttributes(held, made) != HostCondition::kNone) {
    return InPlaceReason::kAttributes;
  }
  // After the attributes, since an access control list carries permission bits of its own.
  if (files.SetMode(made, old.mode) != HostCondition::kNone) {
    return InPlaceReason::kOwner;
  }
  if (files.CopyInodeFlags(held, made) != HostCondition::kNone) {
    return InPlaceReason::kInodeFlags;
  }
  return InPlaceReason::kNone;
}

// Empties `handle`, gives it from its start every block `nextBlock` hands out until an empty
// one, then brings it to the medium.
template <typename NextBlock>
PublishResult FillInPlace(platform::FileSystem& files, platform::FileHandle handle,
                          NextBlock nextBlock) {
  if (HostCondition cut = files.Truncate(handle); cut != HostCondition::kNone) {
    return {HostStep::kTransfer, cut};
  }
  uint64_t offset = 0;
  for (;;) {
    std::string_view block;
    if (PublishResult read = nextBlock(offset, block); read.Failed()) {
      read.outputChanged = true;
      return read;
    }
    if (block.empty()) break;
    size_t written = 0;
    if (HostCondition wrote =
            platform::WriteWhole(files, handle, block.data(), block.size(), offset, written);
        wrote != HostCondition::kNone) {
      return {HostStep::kTransfer, wrote, true};
    }
    offset += block.size();
  }
  if (HostCondition synced = files.Sync(handle); synced != HostCondition::kNone) {
    return {HostStep::kClose, synced, true};
  }
  return {};
}

// The rare way out when the rename is refused: the output file itself receives the new
// contents. A new output is made for it first.
PublishResult CopyInPlace(platform::FileSystem& files, OutputReplacement& replacement) {
  if (!replacement.output.IsOpen()) {
    platform::FileHandle created = -1;
    if (HostCondition made = files.Create(replacement.publishPath, created);
        made != HostCondition::kNone) {
      return {HostStep::kCreate, made};
    }
    replacement.output = platform::OwnedHandle(files, created);
  }
  std::array<char, 65536> buffer;
  return FillInPlace(
      files, replacement.output.Get(),
      [&](uint64_t offset, std::string_view& block) -> PublishResult {
        size_t count = 0;
        if (HostCondition read = files.ReadAt(replacement.newFile.Handle(), buffer.data(),
                                              buffer.size(), offset, count);
            read != HostCondition::kNone) {
          return {HostStep::kRead, read};
        }
        block = std::string_view(buffer.data(), count);
        return {};
      });
}

// PublishReplacement's steps, which leave the new file open.
PublishResult PutInPlace(platform::FileSystem& files, OutputReplacement& replacement) {
  NewFile& newFile = replacement.newFile;
  if (HostCondition synced = files.Sync(newFile.Handle()); synced != HostCondition::kNone) {
    return {HostStep::kClose, synced};
  }
  if (replacement.way == OutputWay::kUnnamed) {
    std::string hiddenPath;
    if (HostCondition linked = files.LinkHidden(newFile.Handle(), replacement.directory,
                                                NameOf(replacement.publishPath), hiddenPath);
        linked != HostCondition::kNone) {
      return {HostStep::kClose, linked};
    }
    newFile.SetHiddenPath(std::move(hiddenPath));
  }
  const HostCondition renamed = files.Rename(newFile.HiddenPath(), replacement.publishPath);
  if (renamed == HostCondition::kAccessDenied) {
    // A directory whose sticky bit keeps others' files from being replaced, and the like.
    replacement.way = OutputWay::kInPlace;
    replacement.reason = InPlaceReason::kRenameRefused;
    return CopyInPlace(files, replacement);
  }
  if (renamed != HostCondition::kNone) return {HostStep::kClose, renamed};
  newFile.ForgetHiddenPath();
  replacement.published = true;
  if (HostCondition synced = files.SyncDirectory(replacement.directory);
      synced != HostCondition::kNone) {
    return {HostStep::kClose, synced};
  }
  return {};
}

}  // namespace

OutputReplacement PrepareReplacement(platform::FileSystem& files, const std::string& path,
                                     platform::OwnedHandle held,
                                     const platform::FileInfo& heldInfo) {
  OutputReplacement replacement;
  replacement.existed = held.IsOpen();
  replacement.output = std::move(held);
  replacement.publishPath = path;
  if (replacement.existed) {
    if (heldInfo.linkCount > 1) {
      replacement.reason = InPlaceReason::kHardLinks;
      return replacement;
    }
    // A symbolic link stays a link: the file it leads to is the one replaced.
    if (files.ResolveLinks(path, replacement.publishPath) != HostCondition::kNone) {
      replacement.publishPath = path;
    }
  }
  replacement.directory = DirectoryOf(replacement.publishPath);

  platform::FileHandle made = -1;
  std::string hiddenPath;
  if (files.CreateUnnamed(replacement.directory, made) == HostCondition::kNone) {
    replacement.way = OutputWay::kUnnamed;
  } else if (files.CreateHidden(replacement.directory, NameOf(replacement.publishPath), made,
                                hiddenPath) == HostCondition::kNone) {
    replacement.way = OutputWay::kHidden;
  } else {
    replacement.reason = InPlaceReason::kDirectory;
    return replacement;
  }
  replacement.newFile = NewFile(files, made, std::move(hiddenPath));
  if (replacement.existed) {
    if (InPlaceReason reason = KeepWhatTheOldFileHas(files, replacement, heldInfo);
        reason != InPlaceReason::kNone) {
      replacement.newFile.Drop();
      replacement.way = OutputWay::kInPlace;
      replacement.reason = reason;
    }
  }
  return replacement;
}

PublishResult PublishReplacement(platform::FileSystem& files, OutputReplacement& replacement) {
  const PublishResult result = PutInPlace(files, replacement);
  replacement.newFile.Drop();
  return result;
}

PublishResult WriteInPlace(platform::FileSystem& files, platform::FileHandle handle,
                           std::string_view bytes) {
  return FillInPlace(files, handle, [&](uint64_t, std::string_view& block) -> PublishResult {
    block = bytes;
    bytes = {};
    return {};
  });
}

platform::FileSystemKind FileSystemOfOutput(platform::FileSystem& files, const std::string& path) {
  platform::FileSystemKind kind = platform::FileSystemKind::kOrdinary;
  if (files.FileSystemOf(path, kind) == HostCondition::kNotFound) {
    if (files.FileSystemOf(DirectoryOf(path), kind) != HostCondition::kNone) {
      return platform::FileSystemKind::kOrdinary;
    }
  }
  return kind;
}

}  // namespace varnox
