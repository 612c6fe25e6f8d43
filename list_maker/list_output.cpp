#include "list_maker/list_output.h"

#include <utility>

#include "list_maker/area_reader.h"

namespace varnox::list {

using platform::HostCondition;

bool StandardOutput::Write(std::string_view bytes, std::string& reason) {
  reason = streams_.WriteOutput(bytes);
  return reason.empty();
}

std::string PseudoFileSystemReason(platform::FileSystemKind kind) {
  return std::string("the output is on ") + platform::FileSystemKindName(kind) +
         ", a kernel's pseudo file system";
}

bool ReplacedFile::Begin(std::string& reason) {
  // Before anything is opened: a file there is the kernel's, whatever its type and mode say.
  if (const platform::FileSystemKind kind = FileSystemOfOutput(files_, target_);
      kind != platform::FileSystemKind::kOrdinary) {
    reason = PseudoFileSystemReason(kind);
    return false;
  }
  platform::FileHandle handle = -1;
  platform::OwnedHandle held;
  platform::FileInfo info;
  HostCondition opened = files_.Open(target_, platform::Access::kWrite, handle);
  if (opened == HostCondition::kNone) {
    held = platform::OwnedHandle(files_, handle);
    HostCondition condition = files_.Describe(handle, info);
    if (condition == HostCondition::kNone && info.type != platform::FileType::kRegular) {
      condition = info.type == platform::FileType::kDirectory ? HostCondition::kIsDirectory
                                                              : HostCondition::kOther;
    }
    // The lock varnox takes on its files: a run colouring the old list keeps this one out.
    if (condition == HostCondition::kNone) {
      const HostCondition locked = files_.Lock(handle, platform::Access::kWrite);
      if (locked == HostCondition::kLocked) condition = locked;
    }
    if (condition != HostCondition::kNone) {
      reason = condition == HostCondition::kOther ? "not an ordinary file" : HostReason(condition);
      return false;
    }
  } else if (opened != HostCondition::kNotFound) {
    reason = HostReason(opened);
    return false;
  }
  replacement_ = PrepareReplacement(files_, target_, std::move(held), info);
  if (replacement_.way == OutputWay::kInPlace && !replacement_.output.IsOpen()) {
    // No new file could be made in the folder, and there is no old one to write into.
    reason = "the folder cannot take a new file";
    return false;
  }
  return true;
}

std::string ReplacedFile::InPlaceReasonText() const {
  if (replacement_.way != OutputWay::kInPlace) return "";
  switch (replacement_.reason) {
    case InPlaceReason::kHardLinks:
      return "it has more than one name (hard links), which must stay one file";
    case InPlaceReason::kOwner:
      return "its owner, group or permissions could not be given to a new file";
    case InPlaceReason::kAttributes:
      return "its extended attributes could not be given to a new file";
    case InPlaceReason::kInodeFlags:
      return "its inode flags (as chattr sets them) could not be given to a new file";
    case InPlaceReason::kDirectory:
      return "its folder cannot take a new file beside it";
    case InPlaceReason::kRenameRefused:
      return "the file system refused to put a new file in its place";
    case InPlaceReason::kNone:
      break;
  }
  return "it could not be replaced";
}

bool ReplacedFile::Write(std::string_view bytes, std::string& reason) {
  if (replacement_.way == OutputWay::kInPlace) {
    inPlace_.append(bytes);
    return true;
  }
  size_t count = 0;
  const HostCondition wrote = platform::WriteWhole(files_, replacement_.newFile.Handle(),
                                                   bytes.data(), bytes.size(), written_, count);
  written_ += count;
  if (wrote != HostCondition::kNone) {
    reason = HostReason(wrote);
    replacement_.newFile.Drop();
    return false;
  }
  return true;
}

bool ReplacedFile::Finish(std::string& reason) {
  const PublishResult result = replacement_.way == OutputWay::kInPlace
                                   ? WriteInPlace(files_, replacement_.output.Get(), inPlace_)
                                   : PublishReplacement(files_, replacement_);
  if (!result.Failed()) return true;
  reason = HostReason(result.condition) + "; " + WhatTheFileHolds(result);
  return false;
}

std::string ReplacedFile::WhatTheFileHolds(const PublishResult& failure) const {
  if (replacement_.published) {
    return "the new list took the file's place, but the disk may not hold it yet";
  }
  // Until the list is written into the file itself, the old file is as it was (or absent).
  if (replacement_.way != OutputWay::kInPlace || !failure.outputChanged) {
    return "no list was made";
  }
  if (failure.step == HostStep::kClose) {
    return "the list was written in place, but the disk may not hold it yet";
  }
  return "the file was written in place and holds a part of the list";
}

}  // namespace varnox::list
