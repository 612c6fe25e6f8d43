// Why a path was not found: the host directory searched and the name looked for there, for the
// user to check with ls. For a path that the existence test has just found missing: it raises
// only what resolving the path raises, and changes nothing on the host.
#pragma once

#include <string>

#include "services/text/text.h"

namespace varnox {

namespace platform {
class FileSystem;
}

struct LookupReport {
  enum class Finding {
    kNothing,      // no entry of that name in the directory
    kDirectory,    // the name is a directory
    kNotOrdinary,  // the name is a FIFO, a device, a socket or a hidden file
    kNoDirectory,  // a directory on the way is missing (or is no directory)
    kNotLooked,    // the search failed
  };
  Finding finding = Finding::kNotLooked;
  Text resolvedName;          // "C:\DIR\NAME.EXT"
  std::string directory;      // the host directory searched, or the deepest one reached
  std::string nameLookedFor;  // the name part looked for in it
  // For kNoDirectory: the first directory of the path that is not there, as a host path, and
  // whether an entry of another kind (a file) stands in its place.
  std::string firstMissing;
  bool firstMissingIsOther = false;
};

LookupReport ReportLookup(platform::FileSystem& files, const Text& path);

}  // namespace varnox
