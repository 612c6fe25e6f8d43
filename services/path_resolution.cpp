#include "services/path_resolution.h"

#include <string_view>

#include "platform/file_system.h"
#include "services/errors.h"
#include "services/name_part.h"

namespace varnox {

namespace {

constexpr size_t kMaxResolvedLength = 129;

// Builds the resolved name byte by byte. It keeps two spellings side by side, upper-cased and
// as written, and the start of every finished name part so that "." and ".." can take parts
// out again.
class NameBuilder {
 public:
  NameBuilder() : name_("C:"), asWritten_("C:") {}

  void StartAtRoot(unsigned char separator) {
    Append(separator, separator);
    partStart_ = name_.size();
  }

  void StartInWorkingDirectory(std::string_view directory) {
    Append('\\', '\\');
    std::string_view rest = directory.substr(1);
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string_view hostName = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      if (hostName.empty()) continue;
      parts_.push_back({name_.size(), true, std::string(hostName)});
      for (char c : hostName) Append(UpperAscii(static_cast<unsigned char>(c)), c);
      Append('\\', '\\');
    }
    partStart_ = name_.size();
    // The working directory is counted, so a very deep one leaves no room for a name.
    if (name_.size() > kMaxResolvedLength) RaiseError(kBadFileName);
  }

  void Feed(unsigned char byte) {
    if (IsPathSeparator(byte)) {
      EndPart(byte);
      return;
    }
    const NamePartRules::Step step = rules_.Feed(byte);
    if (step.refused) RaiseError(kBadFileName);
    // A wildcard counts even when it falls among the dropped bytes of an extension.
    if (IsWildcard(byte)) wildcard_ = true;
    if (step.insertPoint) AppendChecked('.', '.');
    if (step.keep) AppendChecked(UpperAscii(byte), byte);
  }

  PathResolution Finish() {
    DropDotPart();
    PathResolution result;
    result.resolved.name = Text(name_);
    result.resolved.hasWildcard = wildcard_;
    result.resolved.lastPartEmpty = name_.size() == partStart_;

    size_t first = 0;
    result.hostDirectory.assign(1, '/');
    for (; first < parts_.size() && parts_[first].fromWorkingDirectory; ++first) {
      if (first > 0) result.hostDirectory += '/';
      result.hostDirectory += parts_[first].hostName;
    }
    for (size_t i = first; i < parts_.size(); ++i) {
      const size_t end = (i + 1 < parts_.size() ? parts_[i + 1].start : partStart_) - 1;
      result.parts.push_back(name_.substr(parts_[i].start, end - parts_[i].start));
    }
    result.parts.push_back(name_.substr(partStart_));
    result.lastPartAsWritten = asWritten_.substr(partStart_);
    return result;
  }

 private:
  struct Part {
    size_t start;  // of its first byte, right after the separator in front of it
    bool fromWorkingDirectory;
    std::string hostName;
  };

  void Append(unsigned char upper, unsigned char asWritten) {
    name_ += static_cast<char>(upper);
    asWritten_ += static_cast<char>(asWritten);
  }

  void AppendChecked(unsigned char upper, unsigned char asWritten) {
    Append(upper, asWritten);
    if (name_.size() > kMaxResolvedLength) RaiseError(kBadFileName);
  }

  void CutTo(size_t length) {
    name_.resize(length);
    asWritten_.resize(length);
    partStart_ = length;
  }

  // Takes out a part "." or ".." (the latter with the part before it), leaving the name
  // ending in the separator in front of it. True when the part was one of them.
  bool DropDotPart() {
    switch (rules_.PartKind()) {
      case NamePartRules::Kind::kDot:
        CutTo(partStart_);
        break;
      case NamePartRules::Kind::kDotDot:
        if (parts_.empty()) RaiseError(kBadFileName);  // the parent of the root
        CutTo(parts_.back().start);
        parts_.pop_back();
        break;
      default:
        return false;
    }
    rules_ = NamePartRules();
    return true;
  }

  void EndPart(unsigned char separator) {
    if (DropDotPart()) return;
    parts_.push_back({partStart_, false, {}});
    AppendChecked(separator, separator);
    partStart_ = name_.size();
    rules_ = NamePartRules();
  }

  std::string name_;
  std::string asWritten_;
  std::vector<Part> parts_;
  size_t partStart_ = 0;
  NamePartRules rules_;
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
