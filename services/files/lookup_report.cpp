/*
 * Works out what a path leads to on the host, as a report. The path is resolved and its directory
 * located first, since the last name can be looked up only in a directory that was found. Each
 * stage that settles the answer returns early, with the fields set so far.
 */
#include "services/files/lookup_report.h"

#include "platform/file_system.h"
#include "services/files/host_lookup.h"
#include "services/files/path_matching.h"
#include "services/files/path_resolution.h"

namespace varnox {

using platform::FileType;
using platform::HostCondition;

LookupReport ReportLookup(platform::FileSystem& files, const Text& path) {
  LookupReport report;
  const PathResolution resolution = ResolvePathForHost(files, path);
  report.resolvedName = resolution.resolved.name;
  report.nameLookedFor = resolution.parts.back();

  const HostDirectory directory = LocateDirectory(files, resolution);
  // The finding keeps its initial value here, as it does below when the entry's condition is
  // neither kNotFound nor kNone.
  if (directory.outcome == HostDirectory::Outcome::kFailed) return report;
  if (directory.outcome == HostDirectory::Outcome::kMissing) {
    // The directories named, from where the search started.
    report.finding = LookupReport::Finding::kNoDirectory;
    report.directory = resolution.hostDirectory;
    // The last part is the name looked for, so it stays out: parts A, B, C add only A and B.
    for (size_t i = 0; i + 1 < resolution.parts.size(); ++i) {
      report.directory = JoinHostPath(report.directory, resolution.parts[i]);
    }
    // With three parts, only a missingPart of 0 or 1 is reported.
    if (directory.missingPart + 1 < resolution.parts.size()) {
      report.firstMissing = JoinHostPath(directory.path, resolution.parts[directory.missingPart]);
      report.firstMissingIsOther = directory.missingIsOther;
    }
    return report;
  }
  report.directory = directory.path;
  if (report.nameLookedFor.empty()) {
    report.finding = LookupReport::Finding::kDirectory;
    return report;
  }
  // A pattern names no single entry, so FindEntry is not asked.
  if (HasWildcard(report.nameLookedFor)) {
    report.finding = LookupReport::Finding::kNothing;
    return report;
  }
  const HostEntry entry = FindEntry(files, directory.path, report.nameLookedFor);
  if (entry.condition == HostCondition::kNotFound) {
    report.finding = LookupReport::Finding::kNothing;
  } else if (entry.condition == HostCondition::kNone) {
    report.finding = entry.info.type == FileType::kDirectory ? LookupReport::Finding::kDirectory
                                                             : LookupReport::Finding::kNotOrdinary;
  }
  return report;
}

}  // namespace varnox
