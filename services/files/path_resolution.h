// Resolving a path, with what it takes to find the resolved name on the host afterwards.
#pragma once

#include <string>
#include <vector>

#include "services/files/paths.h"

namespace varnox {

// The host's file system has one drive, C:, which stands for its root. The working directory
// is C:'s current directory, kept as the host spells it.
struct PathResolution {
  ResolvedPath resolved;
  // The host directory the parts below start from: what is left of the working directory
  // after "..", or "/" for an absolute path.
  std::string hostDirectory;
  // The name parts after it as written, without their padding blanks; the last one is empty
  // when the name ends with a separator.
  std::vector<std::string> parts;
};

// Raises what ResolvePath raises.
PathResolution ResolvePathForHost(platform::FileSystem& files, const Text& path);

// Which rule refuses a path, for a user to find the byte or the part at fault.
struct NameRefusal {
  enum class Rule {
    kNone,
    kNoSuchDrive,         // 68: a drive other than C:
    kNoWorkingDirectory,  // 68: the host gave no working directory
    kRefusedByte,         // 64: a control byte or one of " + , : ; < = > [ ] |
    kPointName,           // 64: a name part beginning with a point, other than "." and ".."
    kAboveRoot,           // 64: ".." above the root
    kTooLong,             // 64: the resolved name grew past 129 bytes
  };
  Rule rule = Rule::kNone;
  size_t position = 0;      // the byte of the path (from 1) at fault; 0 for the working directory
  unsigned char byte = 0;   // that byte
  size_t partPosition = 0;  // the byte of the path that part begins at
  std::string part;         // the name part it stands in, as written up to the next separator
  std::string workingDirectory;  // as the host gave it, when it was put in front
};

// The refusal that resolving `path` raises, or Rule::kNone when it resolves. Raises nothing.
NameRefusal ExplainNameRefusal(platform::FileSystem& files, const Text& path);

}  // namespace varnox
