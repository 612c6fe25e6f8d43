// Finding a resolved name on the host, one name part at a time.
//
// Which host names a part stands for is the matching rules' (path_matching.h): a part that is
// read, and every directory of a path, may be found by an 8.3 form; the name an output writes
// never is. Symbolic links are followed, and one that leads nowhere counts as absent.
#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "services/files/path_resolution.h"

namespace varnox {

// The host directory that holds the last part of a resolution.
struct HostDirectory {
  enum class Outcome { kFound, kMissing, kFailed, kAmbiguous };
  Outcome outcome = Outcome::kMissing;
  platform::HostCondition condition = platform::HostCondition::kNone;  // for kFailed
  std::string path;  // for kFound; for kMissing the deepest directory found on the way
  // For kMissing: the part that names no directory in `path`, and whether it is an entry of
  // another kind there (a file where a directory was meant).
  size_t missingPart = 0;
  bool missingIsOther = false;
  // For kAmbiguous: the part written, and the host directories it may be.
  std::string part;
  std::vector<std::string> candidates;
};

// How a name part is looked for: for a file to read, or on the way to an output.
enum class NameUse { kRead, kWrite };

// Every part but the last must name a directory; a part with a wildcard or an empty one
// names none. On an output's path (kWrite) a directory is found by its exact spelling, else as
// the one directory equal to it ignoring case, else as the one 8.3 match; two or more at a
// step are kAmbiguous.
HostDirectory LocateDirectory(platform::FileSystem& files, const PathResolution& resolution,
                              NameUse use = NameUse::kRead);

// One entry of a host directory.
struct HostEntry {
  platform::HostCondition condition = platform::HostCondition::kNotFound;  // kNone when found
  std::string path;
  platform::FileInfo info;
};

HostEntry FindEntry(platform::FileSystem& files, const std::string& directory,
                    const std::string& part, NameUse use = NameUse::kRead);

// Whether an ordinary file of `directory` matches the pattern: a regular file whose name does
// not begin with a point (those are the hidden files here). Directories and other kinds of
// entry (devices, FIFOs, sockets: the system files here) never match. A condition other than
// kNone is what stopped the search.
platform::HostCondition FindOrdinaryFile(platform::FileSystem& files, const std::string& directory,
                                         const std::string& pattern, bool& found);

std::string JoinHostPath(const std::string& directory, const std::string& name);

}  // namespace varnox
