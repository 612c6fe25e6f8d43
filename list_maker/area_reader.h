// An area folder read into its listing: the folder's regular files, their facts, and their
// descriptions from the folder's FILES.BBS, else its DESCRIPT.ION. Everything goes through the
// host layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "list_maker/archive_description.h"
#include "list_maker/records.h"
#include "list_maker/text_cleanup.h"
#include "list_maker/warnings.h"
#include "platform/archive_reader.h"
#include "platform/file_system.h"
#include "platform/wall_clock.h"

namespace varnox::list {

enum class SortOrder { kName, kDate, kSize };

// When the description inside an archive is used: for a file that its folder's description
// file does not describe (kFallback), in place of that description (kPrefer), or never.
enum class DizUse { kFallback, kPrefer, kNever };

struct AreaRequest {
  std::string folder;  // as given
  std::string title;   // as given; empty: the folder's own name
  int number = 1;
  SortOrder sort = SortOrder::kName;
  bool skipMissing = false;
  DizUse diz = DizUse::kFallback;
  // The list's own output file, left out of the listing when it lies in the folder.
  std::optional<platform::FileInfo> output;
};

// Why a host call failed, in a few plain words.
std::string HostReason(platform::HostCondition condition);

// The files in the order asked for, the names ignoring case; offline entries last by date
// and size.
void SortEntries(std::vector<FileEntry>& files, SortOrder order);

// Reads all of a file into `bytes`.
platform::HostCondition ReadWholeFile(platform::FileSystem& files, const std::string& path,
                                      std::string& bytes);

class AreaReader {
 public:
  // One reader for all the areas of a run: the run's bound on what archives unpack is kept here.
  AreaReader(platform::FileSystem& files, platform::WallClock& clock,
             platform::ArchiveReader& archives, TextCleaner& cleaner, Warnings& warnings,
             ArchiveBounds bounds = {})
      : files_(files),
        clock_(clock),
        archives_(archives),
        cleaner_(cleaner),
        warnings_(warnings),
        bounds_(bounds) {}

  // Whether the folder can be listed at all; `reason` says why not.
  bool CanList(const std::string& folder, std::string& reason);

  // False, with `reason`, when the folder cannot be listed; a file or description file that
  // cannot be read is a warning, and the area is listed without it.
  bool Read(const AreaRequest& request, AreaListing& area, std::string& reason);

  // Once every area is read: the one warning on the archives that the run's bound left
  // without their descriptions, if any.
  void WarnPassedOver();

 private:
  // The description inside the file at `path`, into `file`; false where there is none.
  bool ReadInside(const std::string& path, FileEntry& file);

  platform::FileSystem& files_;
  platform::WallClock& clock_;
  platform::ArchiveReader& archives_;
  TextCleaner& cleaner_;
  Warnings& warnings_;
  ArchiveBounds bounds_;
  uint64_t runUnpacked_ = 0;
  uint64_t passedOver_ = 0;
  std::string firstPassedOver_;
};

}  // namespace varnox::list
