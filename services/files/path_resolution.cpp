#include "services/files/path_resolution.h"

#include <string_view>

#include "platform/file_system.h"
#include "services/files/name_part.h"
#include "services/text/errors.h"

namespace varnox {

namespace {

constexpr size_t kMaxResolvedLength = 129;

// Builds the resolved name byte by byte, keeping each name part as written, and the start of
// every finished name part so that "." and ".." can take parts out again.
class NameBuilder {
 public:
  NameBuilder() : name_("C:") {}

  // The refusal, once a rule has refused the path; nothing is fed after it.
  const NameRefusal& Refusal() const { return refusal_; }
  bool Refused() const { return refusal_.rule != NameRefusal::Rule::kNone; }

  void StartAtRoot(unsigned char separator) {
    name_ += static_cast<char>(separator);
    partStart_ = name_.size();
  }

  void StartInWorkingDirectory(std::string_view directory) {
    name_ += '\\';
    std::string_view rest = directory.substr(1);
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string_view hostName = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (hostName.empty()) continue;
      parts_.push_back({name_.size(), true});
      name_ += hostName;
      name_ += '\\';
    }
    partStart_ = name_.size();
    // The working directory is counted, so a very deep one leaves no room for a name.
    CheckLength();
  }

  // The byte at `position` (from 1) of the path.
  void Feed(unsigned char byte, size_t position) {
    position_ = position;
    byte_ = byte;
    if (IsPathSeparator(byte)) {
      EndPart(byte);
      return;
    }
    if (name_.size() == partStart_) partPosition_ = position;
    if (IsRefusedNameByte(byte)) return Refuse(NameRefusal::Rule::kRefusedByte);
    if (!kind_.Feed(byte)) return Refuse(NameRefusal::Rule::kPointName);
    if (IsWildcard(byte)) wildcard_ = true;
    name_ += static_cast<char>(byte);
    // Counted as each byte is written; a blank may be padding, which is not kept, and counts
    // once a later byte of its part makes it a byte of the name.
    if (byte != ' ') CheckLength();
  }

  PathResolution Finish() {
    if (!DropDotPart()) DropPadding();
    PathResolution result;
    result.resolved.name = Text(name_);
    result.resolved.hasWildcard = wildcard_;
    result.resolved.lastPartEmpty = name_.size() == partStart_;

    size_t first = 0;
    result.hostDirectory.assign(1, '/');
    for (; first < parts_.size() && parts_[first].fromWorkingDirectory; ++first) {
      const size_t start = parts_[first].start;
      const size_t end = (first + 1 < parts_.size() ? parts_[first + 1].start : partStart_) - 1;
      if (first > 0) result.hostDirectory += '/';
      result.hostDirectory += name_.substr(start, end - start);
    }
    for (size_t i = first; i < parts_.size(); ++i) {
      const size_t end = (i + 1 < parts_.size() ? parts_[i + 1].start : partStart_) - 1;
      result.parts.push_back(name_.substr(parts_[i].start, end - parts_[i].start));
    }
    result.parts.push_back(name_.substr(partStart_));
    return result;
  }

 private:
  struct Part {
    size_t start;  // of its first byte, right after the separator in front of it
    bool fromWorkingDirectory;
  };

  // Counted on the name as it is kept, padding blanks taken off.
  void CheckLength() {
    if (name_.size() > kMaxResolvedLength) Refuse(NameRefusal::Rule::kTooLong);
  }

  void Refuse(NameRefusal::Rule rule) {
    if (Refused()) return;
    refusal_.rule = rule;
    refusal_.position = position_;
    refusal_.byte = byte_;
    refusal_.partPosition = partPosition_;
  }

  void CutTo(size_t length) {
    name_.resize(length);
    partStart_ = length;
  }

  // Blanks at the end of a name part are padding, as in a DOS directory entry, and no host
  // name is looked up or created with them. A part of blanks alone is kept: it names nothing.
  void DropPadding() {
    size_t end = name_.size();
    while (end > partStart_ && name_[end - 1] == ' ') --end;
    if (end > partStart_) name_.resize(end);
    CheckLength();
  }

  // Takes out a part "." or ".." (the latter with the part before it), leaving the name
  // ending in the separator in front of it. True when the part was one of them.
  bool DropDotPart() {
    switch (kind_.Current()) {
      case NamePartKind::Kind::kDot:
        CutTo(partStart_);
        break;
      case NamePartKind::Kind::kDotDot:
        if (parts_.empty()) {  // the parent of the root
          Refuse(NameRefusal::Rule::kAboveRoot);
          return true;
        }
        CutTo(parts_.back().start);
        parts_.pop_back();
        break;
      default:
        return false;
    }
    kind_ = NamePartKind();
    return true;
  }

  void EndPart(unsigned char separator) {
    if (DropDotPart()) return;
    DropPadding();
    parts_.push_back({partStart_, false});
    name_ += static_cast<char>(separator);
    CheckLength();
    partStart_ = name_.size();
    kind_ = NamePartKind();
  }

  std::string name_;
  std::vector<Part> parts_;
  size_t partStart_ = 0;
  NamePartKind kind_;
  bool wildcard_ = false;
  NameRefusal refusal_;
  size_t position_ = 0;      // of the byte being fed
  unsigned char byte_ = 0;   // that byte
  size_t partPosition_ = 0;  // of the first byte of the part being written
};

}  // namespace

namespace {

// Resolves `path` into `result`; a rule that refuses it leaves its refusal there instead.
NameRefusal Resolve(platform::FileSystem& files, const Text& path, PathResolution& result) {
  const std::string_view whole = path.Bytes();
  std::string_view rest = whole;
  NameRefusal refusal;
  unsigned char drive = 'C';
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = UpperAscii(static_cast<unsigned char>(rest[0]));
    rest.remove_prefix(2);
  }
  if (drive != 'C') {
    refusal.rule = NameRefusal::Rule::kNoSuchDrive;
    refusal.position = 1;
    refusal.byte = static_cast<unsigned char>(whole[0]);
    return refusal;
  }

  NameBuilder builder;
  std::string directory;
  if (!rest.empty() && IsPathSeparator(static_cast<unsigned char>(rest[0]))) {
    builder.StartAtRoot(static_cast<unsigned char>(rest[0]));
    rest.remove_prefix(1);
  } else {
    if (files.WorkingDirectory(directory) != platform::HostCondition::kNone || directory.empty() ||
        directory[0] != '/') {
      refusal.rule = NameRefusal::Rule::kNoWorkingDirectory;
      return refusal;
    }
    builder.StartInWorkingDirectory(directory);
  }
  for (size_t i = 0; i < rest.size() && !builder.Refused(); ++i) {
    builder.Feed(static_cast<unsigned char>(rest[i]), whole.size() - rest.size() + i + 1);
  }
  if (!builder.Refused()) result = builder.Finish();
  if (!builder.Refused()) return refusal;

  refusal = builder.Refusal();
  refusal.workingDirectory = directory;
  if (refusal.partPosition > 0) {
    const size_t start = refusal.partPosition - 1;
    const size_t end = whole.find_first_of("\\/", start);
    refusal.part =
        std::string(whole.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return refusal;
}

}  // namespace

PathResolution ResolvePathForHost(platform::FileSystem& files, const Text& path) {
  PathResolution result;
  const NameRefusal refusal = Resolve(files, path, result);
  switch (refusal.rule) {
    case NameRefusal::Rule::kNone:
      return result;
    case NameRefusal::Rule::kNoSuchDrive:
    case NameRefusal::Rule::kNoWorkingDirectory:
      RaiseError(kDeviceUnavailable);
    default:
      RaiseError(kBadFileName);
  }
}

NameRefusal ExplainNameRefusal(platform::FileSystem& files, const Text& path) {
  PathResolution ignored;
  return Resolve(files, path, ignored);
}

}  // namespace varnox
