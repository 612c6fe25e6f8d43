/*
 * Both functions resolve the path first, so a malformed name raises before any directory is
 * searched; the existence test then locates the directory and looks for the last part in it.
 */
#include "services/files/paths.h"

#include "platform/file_system.h"
#include "services/files/host_errors.h"
#include "services/files/host_lookup.h"
#include "services/files/path_matching.h"
#include "services/files/path_resolution.h"

namespace varnox {

using platform::HostCondition;

ResolvedPath ResolvePath(platform::FileSystem& files, const Text& path) {
  return ResolvePathForHost(files, path).resolved;
}

bool FileExists(platform::FileSystem& files, const Text& path) {
  const PathResolution resolution = ResolvePathForHost(files, path);
  const HostDirectory directory = LocateDirectory(files, resolution);
  if (directory.outcome == HostDirectory::Outcome::kFailed) {
    // Raises for device failures such as an I/O error (57), but returns when access is denied,
    // which counts as not there.
    RaiseSearchFailure(directory.condition);
    return false;
  }
  if (directory.outcome == HostDirectory::Outcome::kMissing) return false;

  // The resolution always ends with a last part, empty for "C:\".
  std::string last = resolution.parts.back();
  if (last.empty()) last = "*.*";  // a directory: any file in it will do
  // Tests this part alone, since hasWildcard is also set for "s*\list.txt", whose last part is
  // plain.
  if (HasWildcard(last)) {
    bool found = false;
    const HostCondition searched = FindOrdinaryFile(files, directory.path, last, found);
    if (searched != HostCondition::kNone) RaiseSearchFailure(searched);
    return found;
  }
  const HostEntry entry = FindEntry(files, directory.path, last);
  if (entry.condition != HostCondition::kNone) {
    RaiseSearchFailure(entry.condition);
    return false;
  }
  // A name beginning with a point never matches a part, so the entry is never hidden.
  return entry.info.type == platform::FileType::kRegular;
}

}  // namespace varnox
