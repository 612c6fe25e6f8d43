// Resolving a path, with what it takes to find the resolved name on the host afterwards.
#pragma once

#include <string>
#include <vector>

#include "services/paths.h"

namespace varnox {

// The host's file system has one drive, C:, which stands for its root. The working directory
// is C:'s current directory; its names are kept as the host spells them, because upper-casing
// them in the resolved name must not send the search to another directory of the same name.
struct PathResolution {
  ResolvedPath resolved;
  // The host directory the parts below start from: what is left of the working directory
  // after "..", or "/" for an absolute path.
  std::string hostDirectory;
  // The name parts after it, upper-cased as in the resolved name; the last one is empty when
  // the name ends with a separator.
  std::vector<std::string> parts;
  // The last part as the user wrote it, 8.3-folded with its case kept: the name a new file
  // gets.
  std::string lastPartAsWritten;
};

// Raises what ResolvePath raises.
PathResolution ResolvePathForHost(platform::FileSystem& files, const Text& path);

}  // namespace varnox
