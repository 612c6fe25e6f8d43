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

}  // namespace varnox
