#include "list_maker/list_output.h"

#include "list_maker/area_reader.h"

namespace varnox::list {

using platform::HostCondition;

bool StandardOutput::Write(std::string_view bytes, std::string&) {
  streams_.WriteOutput(bytes);
  return true;
}

ReplacedFile::~ReplacedFile() {
  Abandon();
}

void ReplacedFile::Abandon() {
  if (handle_ >= 0) files_.Close(handle_);
  handle_ = -1;
  if (!hidden_.empty()) files_.RemoveFile(hidden_);
  hidden_.clear();
}

bool ReplacedFile::Begin(std::string& reason) {
  const size_t slash = target_.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target_.substr(0, slash));
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (name.empty()) {
    reason = "a folder, not a file";
    return false;
  }
  platform::FileInfo info;
  const HostCondition stat = files_.Stat(target_, info);
  if (stat == HostCondition::kNone && info.type != platform::FileType::kRegular) {
    reason = info.type == platform::FileType::kDirectory ? "a folder, not a file"
                                                         : "not an ordinary file";
    return false;
  }
  const uint32_t* mode = stat == HostCondition::kNone ? &info.mode : nullptr;
  if (HostCondition made = files_.CreateHidden(directory, name, mode, hidden_, handle_);
      made != HostCondition::kNone) {
    hidden_.clear();
    handle_ = -1;
    reason = HostReason(made);
    return false;
  }
  return true;
}

bool ReplacedFile::Write(std::string_view bytes, std::string& reason) {
  while (!bytes.empty()) {
    size_t count = 0;
    const HostCondition wrote = files_.Write(handle_, bytes.data(), bytes.size(), count);
    if (wrote != HostCondition::kNone || count == 0) {
      reason = HostReason(wrote == HostCondition::kNone ? HostCondition::kNoSpace : wrote);
      Abandon();
      return false;
    }
    bytes.remove_prefix(count);
  }
  return true;
}

bool ReplacedFile::Finish(std::string& reason) {
  HostCondition condition = files_.Sync(handle_);
  const HostCondition closed = files_.Close(handle_);
  handle_ = -1;
  if (condition == HostCondition::kNone) condition = closed;
  if (condition == HostCondition::kNone) condition = files_.Rename(hidden_, target_);
  if (condition != HostCondition::kNone) {
    reason = HostReason(condition);
    Abandon();
    return false;
  }
  hidden_.clear();
  return true;
}

}  // namespace varnox::list
