// Finding, opening and creating the host file behind a line-file open.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "services/files/line_files.h"
#include "services/files/path_resolution.h"

namespace varnox {

// The host file that a resolved path names.
struct OpenTarget {
  bool exists = false;
  std::string path;         // the existing entry, or the file to create
  platform::FileInfo info;  // of the existing entry
};

// Raises 76 for a missing directory (or, on an output's path, one that several directories
// may be: they are noted in `note`), 75 for a path that names a directory, 53 for a missing
// input file, and what the search of the directories raises.
OpenTarget FindOpenTarget(platform::FileSystem& files, const PathResolution& resolution,
                          FileMode mode, LineFileFailure& note);

struct OpenedFile {
  platform::OwnedHandle handle;
  platform::FileInfo identity;
};

// Opens the existing target. Anything but a regular file is refused with 75 before it is
// opened, so that a FIFO or a device is never waited on or written; so is an output file
// without any write bit, also for root. A file another process holds a conflicting lock on
// gives 70. The file opened is locked until it is closed: for reading (input) or writing
// (output).
OpenedFile OpenExisting(platform::FileSystem& files, const OpenTarget& target, FileMode mode);

// Creates the missing output target as a new ordinary file, locked for writing until it is
// closed. A file that another run made under the name meanwhile gives 70.
OpenedFile CreateOutput(platform::FileSystem& files, const OpenTarget& target);

}  // namespace varnox
