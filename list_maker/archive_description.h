// The description an author put inside an archive: its FILE_ID.DIZ, else its DESC.SDI, at the
// archive's top level, the name matched ignoring case. An archive is hostile input like any
// other: the reading stops at fixed bounds and says why. The bounds count entries and bytes,
// never time, so that the same board always gives the same list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/archive_reader.h"
#include "platform/file_system.h"

namespace varnox::list {

struct ArchiveBounds {
  size_t mostTextBytes = 64 * 1024;
  uint64_t mostEntries = 100000;
  // Unpacked in one archive, the description's bytes and those unpacked to reach it.
  uint64_t mostUnpackedBytes = uint64_t{256} * 1024 * 1024;
  // Unpacked in all by the archives of a run: a board of hostile uploads, each stopped by the
  // bound above, costs some seconds in all, not an hour; a board's own archives come nowhere
  // near it (5,000 ZIPs unpack a few MB to reach their descriptions).
  uint64_t mostRunUnpackedBytes = uint64_t{4} * 1024 * 1024 * 1024;
};

struct ArchiveDescription {
  enum class Outcome {
    kFound,
    kNone,
    kNotArchive,
    kFailed,
    kCannotOpen,  // the file cannot be opened: `condition` says why
    kPassedOver,  // an archive left unread, or its reading stopped, by the run's bound
  };
  Outcome outcome = Outcome::kNone;
  std::string text;         // kFound: the file's bytes
  std::string inside;       // kFound: its name in the archive
  std::string reason;       // kFailed: why, in a few words
  platform::FileInfo file;  // the facts of the file opened, when it was
  platform::HostCondition condition = platform::HostCondition::kNone;
};

// A bound's bytes as the warnings give them: "4 GiB", "64 KiB", "100000 bytes".
std::string SizeShown(uint64_t bytes);

// Which description file an archive's entry is, by its name: 1 for FILE_ID.DIZ, 2 for
// DESC.SDI, 0 for neither or for one in a folder.
int DescriptionRank(std::string_view entryName);

// Whether a file that begins with `head` (its first 512 bytes, or all of a shorter file) may be
// an archive that the archive reader reads, by the signatures of the formats and compressed
// streams it reads: false only where the library would take the file for no archive. A ZIP
// behind other bytes (a self-extracting one) is told by its end record instead, which
// ReadArchiveDescription also looks for.
bool MayBeReadArchive(std::string_view head);

// The archive a file is, in a format of the boards' years that the archive reader does not
// read ("an ARJ archive"), by its first bytes `head` and its name; empty for any other file.
std::string UnreadArchiveFormat(std::string_view head, std::string_view fileName);

// Reads the description inside the file at `path`, opened through the host layer and held
// to be a regular file, and one that may be an archive by its first or last bytes, before the
// archive library sees it. `runUnpacked` is what the run's
// archives unpacked before this one, against the run's bound; this one's bytes are added.
ArchiveDescription ReadArchiveDescription(platform::FileSystem& files,
                                          platform::ArchiveReader& archives,
                                          const std::string& path, const ArchiveBounds& bounds,
                                          uint64_t& runUnpacked);

}  // namespace varnox::list
