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

  void Feed(unsigned char byte) {
    if (IsPathSeparator(byte)) {
      EndPart(byte);
      return;
    }
    if (IsRefusedNameByte(byte) || !kind_.Feed(byte)) RaiseError(kBadFileName);
    if (IsWildcard(byte)) wildcard_ = true;
    name_ += static_cast<char>(byte);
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
  void CheckLength() const {
    if (name_.size() > kMaxResolvedLength) RaiseError(kBadFileName);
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
        if (parts_.empty()) RaiseError(kBadFileName);  // the parent of the root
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
};

}  // namespace

PathResolution ResolvePathForHost(platform::FileSystem& files, const Text& path) {
  std::string_view rest = path.Bytes();
  unsigned char drive = 'C';
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = UpperAscii(static_cast<unsigned char>(rest[0]));
    rest.remove_prefix(2);
  }
  if (drive != 'C') RaiseError(kDeviceUnavailable);

  NameBuilder builder;
  if (!rest.empty() && IsPathSeparator(static_cast<unsigned char>(rest[0]))) {
    builder.StartAtRoot(static_cast<unsigned char>(rest[0]));
    rest.remove_prefix(1);
  } else {
    std::string directory;
    if (files.WorkingDirectory(directory) != platform::HostCondition::kNone || directory.empty() ||
        directory[0] != '/') {
      RaiseError(kDeviceUnavailable);
    }
    builder.StartInWorkingDirectory(directory);
  }
  for (char c : rest) builder.Feed(static_cast<unsigned char>(c));
  return builder.Finish();
}

}  // namespace varnox
