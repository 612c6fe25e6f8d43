// Path names: a path text resolved to a full name on drive C:, its names kept as written, and
// the test whether an ordinary file matches it.
#pragma once

#include "services/text/text.h"

namespace varnox {

namespace platform {
class FileSystem;
}

struct ResolvedPath {
  Text name;                   // "C:\Dir\file.ext", at most 129 bytes
  bool hasWildcard = false;    // a "*" or "?" anywhere in the path
  bool lastPartEmpty = false;  // the name ends with a separator
};

// Raises 64 for a malformed name, 68 for a drive that does not exist.
ResolvedPath ResolvePath(platform::FileSystem& files, const Text& path);

// True when at least one ordinary file matches; "*" and "?" are wildcards.
bool FileExists(platform::FileSystem& files, const Text& path);

}  // namespace varnox
