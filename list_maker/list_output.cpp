/*
 * Carries the list's bytes either straight to standard output or to a target file whose old
 * contents stay untouched until the list is complete. For a file, Begin has to succeed before the
 * first Write: it locks the old file and settles whether the bytes go to a new file or are held in
 * memory. Write follows that choice, and Finish either publishes the new file or overwrites the
 * old one from memory. The destructor clears up what is left, so a run that stops before Finish
 * drops its unfinished output.
 */
#include "list_maker/list_output.h"

#include "list_maker/area_reader.h"
#include "services/text/errors.h"

namespace varnox::list {

using platform::HostCondition;

bool StandardOutput::Write(std::string_view bytes, std::string& reason) {
  reason = streams_.WriteOutput(bytes);
  return reason.empty();
}

// Runs after success as well as failure, so DiscardReplacement has to leave a published file
// alone. The old file's handle is closed last, because it is in use until Finish has returned.
ReplacedFile::~ReplacedFile() {
  DiscardReplacement(files_, replacement_);
  if (replacement_.heldHandle >= 0) files_.Close(replacement_.heldHandle);
}

bool ReplacedFile::Begin(std::string& reason) {
  platform::FileHandle held = -1;
  platform::FileInfo info;
  // A missing file is no error: `held` stays -1 and `info` keeps its defaults, which
  // PrepareReplacement gets as they are.
  HostCondition opened = files_.Open(target_, platform::Access::kWrite, held);
  if (opened == HostCondition::kNone) {
    HostCondition condition = files_.Describe(held, info);
    if (condition == HostCondition::kNone && info.type != platform::FileType::kRegular) {
      condition = info.type == platform::FileType::kDirectory ? HostCondition::kIsDirectory
                                                              : HostCondition::kOther;
    }
    // The lock varnox takes on its files: a run colouring the old list keeps this one out.
    if (condition == HostCondition::kNone) {
      // Only a lock held by someone else stops the run; when locking fails for another reason, the
      // file is still written.
      const HostCondition locked = files_.Lock(held, platform::Access::kWrite);
      if (locked == HostCondition::kLocked) condition = locked;
    }
    if (condition != HostCondition::kNone) {
      files_.Close(held);
      reason = condition == HostCondition::kOther ? "not an ordinary file" : HostReason(condition);
      return false;
    }
  } else if (opened != HostCondition::kNotFound) {
    reason = HostReason(opened);
    return false;
  }
  replacement_ = PrepareReplacement(files_, target_, held, info);
  if (replacement_.way == OutputWay::kInPlace && held < 0) {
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
  // Nothing reaches the target yet, so this branch reports no failure; errors of writing in place
  // come from Finish.
  if (replacement_.way == OutputWay::kInPlace) {
    inPlace_.append(bytes);
    return true;
  }
  while (!bytes.empty()) {
    size_t count = 0;
    // A write may take only part of the bytes: if 4 of 10 are taken, `written_` grows by 4 and the
    // remaining 6 go to the new offset. A count of 0 without an error is reported as no space,
    // since the loop would otherwise never end.
    const HostCondition wrote =
        files_.WriteAt(replacement_.newHandle, bytes.data(), bytes.size(), written_, count);
    if (wrote != HostCondition::kNone || count == 0) {
      reason = HostReason(wrote == HostCondition::kNone ? HostCondition::kNoSpace : wrote);
      DiscardReplacement(files_, replacement_);
      return false;
    }
    written_ += count;
    bytes.remove_prefix(count);
  }
  return true;
}

bool ReplacedFile::Finish(std::string& reason) {
  if (replacement_.way != OutputWay::kInPlace) {
    try {
      PublishReplacement(files_, replacement_);
    } catch (const RaisedError& error) {
      // The replacement says what went wrong as varnox's numbered errors; nothing else of it
      // raises.
      reason = std::string(ErrorMessage(error.Number()));
      return false;
    }
    return true;
  }
  const platform::FileHandle held = replacement_.heldHandle;
  // Without the truncation, a 300-byte list over a 500-byte file would keep the last 200 old
  // bytes. From here on the old contents are gone, which is why this waits for the whole list.
  HostCondition condition = files_.Truncate(held);
  uint64_t offset = 0;
  while (condition == HostCondition::kNone && offset < inPlace_.size()) {
    size_t count = 0;
    condition =
        files_.WriteAt(held, inPlace_.data() + offset, inPlace_.size() - offset, offset, count);
    if (condition == HostCondition::kNone && count == 0) condition = HostCondition::kNoSpace;
    offset += count;
  }
  if (condition == HostCondition::kNone) condition = files_.Sync(held);
  if (condition != HostCondition::kNone) {
    reason = HostReason(condition) + " (written in place, so the file holds a part of the list)";
    return false;
  }
  return true;
}

}  // namespace varnox::list
