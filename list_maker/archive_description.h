// The description an author put inside an archive: its FILE_ID.DIZ, else its DESC.SDI, at the
// archive's top level, the name matched ignoring case. An archive is hostile input like any
// other: the reading stops at fixed bounds and says why.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/archive_reader.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace varnox::list {

struct ArchiveBounds {
  size_t mostTextBytes = 64 * 1024;
  uint64_t mostEntries = 100000;
  // Unpacked in all, the description's bytes and those of the entries read through to reach it.
  uint64_t mostUnpackedBytes = uint64_t{256} * 1024 * 1024;
  std::chrono::nanoseconds mostTime = std::chrono::seconds(10);
};

struct ArchiveDescription {
  enum class Outcome { kFound, kNone, kNotArchive, kFailed };
  Outcome outcome = Outcome::kNone;
  std::string text;         // kFound: the file's bytes
  std::string inside;       // kFound: its name in the archive
  std::string reason;       // kFailed: why, in a few words
  platform::FileInfo file;  // the facts of the file opened, when it was
};

// Which description file an archive's entry is, by its name: 1 for FILE_ID.DIZ, 2 for
// DESC.SDI, 0 for neither or for one in a folder.
int DescriptionRank(std::string_view entryName);

// Reads the description inside the file at `path`, opened through the host layer and held
// to be a regular file before the archive library sees it.
ArchiveDescription ReadArchiveDescription(platform::FileSystem& files,
                                          platform::ArchiveReader& archives, platform::Clock& clock,
                                          const std::string& path, const ArchiveBounds& bounds);

}  // namespace varnox::list
