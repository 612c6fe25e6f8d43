/*
 * Turns a resolved path into real host entries by listing a directory, asking the matching rules
 * which listed names may stand for a part, and checking those names with Stat. LocateDirectory
 * walks the leading parts, feeding each directory it finds into the next lookup, and takes a
 * stricter route for outputs, where several equally good directories end the walk. The last part
 * is left to the caller, who can look it up with FindEntry or test a pattern with
 * FindOrdinaryFile. Nothing is cached, so each lookup lists its directory afresh.
 */
#include "services/files/host_lookup.h"

#include <algorithm>
#include <vector>

#include "services/files/path_matching.h"

namespace varnox {

using platform::FileType;
using platform::HostCondition;

namespace {

// A name in a listing that leads nowhere: a dangling link, a ring of links, or one going
// through something that is not a directory.
bool LeadsNowhere(HostCondition condition) {
  return condition == HostCondition::kNotFound || condition == HostCondition::kNotDirectory;
}

}  // namespace

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  // `directory` must not be empty, because its last character is read. The test keeps the root
  // from doubling its slash: "/" and "a" give "/a", "/d" and "a" give "/d/a".
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

HostEntry FindEntry(platform::FileSystem& files, const std::string& directory,
                    const std::string& part, NameUse use) {
  HostEntry entry;
  std::vector<std::string> names;
  if (HostCondition listed = files.ListDirectory(directory, names);
      listed != HostCondition::kNone) {
    entry.condition = listed;
    return entry;
  }
  const std::vector<std::string> candidates = use == NameUse::kRead
                                                  ? NamesForReading(part, std::move(names))
                                                  : NamesForWriting(part, std::move(names));
  for (const std::string& name : candidates) {
    const std::string path = JoinHostPath(directory, name);
    const HostCondition found = files.Stat(path, entry.info);
    if (LeadsNowhere(found)) continue;
    // Any other result ends the search, refusals included: the entry then carries the failing
    // condition and the path it concerns, and later candidates are not tried.
    entry.condition = found;
    entry.path = path;
    return entry;
  }
  entry.condition = HostCondition::kNotFound;
  return entry;
}

namespace {

// The directory of an output's path that `part` names in `directory`; kAmbiguous when a group
// of the names it may be holds two directories or more.
HostEntry FindOutputFolder(platform::FileSystem& files, const std::string& directory,
                           const std::string& part, HostDirectory& result) {
  HostEntry entry;
  std::vector<std::string> names;
  if (HostCondition listed = files.ListDirectory(directory, names);
      listed != HostCondition::kNone) {
    entry.condition = listed;
    return entry;
  }
  // Groups are tried in order, and a later one counts only if the earlier ones held no directory.
  // Entries of other kinds are passed over, so an output's path reports them as missing.
  for (const std::vector<std::string>& group : FolderNamesForWriting(part, std::move(names))) {
    std::vector<HostEntry> folders;
    for (const std::string& name : group) {
      HostEntry found;
      found.path = JoinHostPath(directory, name);
      found.condition = files.Stat(found.path, found.info);
      if (LeadsNowhere(found.condition)) continue;
      if (found.condition != HostCondition::kNone) return found;
      if (found.info.type == FileType::kDirectory) folders.push_back(found);
    }
    if (folders.size() == 1) return folders.front();
    if (folders.size() > 1) {
      result.outcome = HostDirectory::Outcome::kAmbiguous;
      result.part = part;
      for (const HostEntry& folder : folders) result.candidates.push_back(folder.path);
      // Only a filler: the caller must test the outcome for kAmbiguous before it looks at this
      // condition, or the walk would end as kFailed.
      entry.condition = HostCondition::kOther;
      return entry;
    }
  }
  entry.condition = HostCondition::kNotFound;
  return entry;
}

}  // namespace

HostDirectory LocateDirectory(platform::FileSystem& files, const PathResolution& resolution,
                              NameUse use) {
  HostDirectory result;
  std::string directory = resolution.hostDirectory;
  // With parts A, B, C and host directory /d, this looks for A in /d, then for B in what A named;
  // C is never looked up. Writing i + 1 keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < resolution.parts.size(); ++i) {
    const std::string& part = resolution.parts[i];
    // Set before the lookup, so that every early return already tells how far the walk came and
    // which part stopped it.
    result.path = directory;
    result.missingPart = i;
    if (part.empty() || HasWildcard(part)) return result;
    const HostEntry entry = use == NameUse::kWrite
                                ? FindOutputFolder(files, directory, part, result)
                                : FindEntry(files, directory, part);
    if (result.outcome == HostDirectory::Outcome::kAmbiguous) return result;
    if (LeadsNowhere(entry.condition)) return result;
    if (entry.condition != HostCondition::kNone) {
      result.outcome = HostDirectory::Outcome::kFailed;
      result.condition = entry.condition;
      return result;
    }
    if (entry.info.type != FileType::kDirectory) {
      result.missingIsOther = true;
      return result;
    }
    directory = entry.path;
  }
  result.outcome = HostDirectory::Outcome::kFound;
  result.path = directory;
  return result;
}

HostCondition FindOrdinaryFile(platform::FileSystem& files, const std::string& directory,
                               const std::string& pattern, bool& found) {
  found = false;
  std::vector<std::string> names;
  if (HostCondition listed = files.ListDirectory(directory, names);
      listed != HostCondition::kNone) {
    return listed;
  }
  // Sorted because a failing Stat ends the search: which entry is met first must not depend on the
  // order of the host's listing.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (!MatchesPattern(pattern, name)) continue;
    platform::FileInfo info;
    const HostCondition stated = files.Stat(JoinHostPath(directory, name), info);
    // An entry the host will not describe is not there for this search; the next may match.
    if (LeadsNowhere(stated) || stated == HostCondition::kAccessDenied) continue;
    if (stated != HostCondition::kNone) return stated;
    if (info.type == FileType::kRegular) {
      found = true;
      return HostCondition::kNone;
    }
  }
  // kNone with `found` still false means that the whole listing was searched without a match.
  return HostCondition::kNone;
}

}  // namespace varnox
