// An area folder read into its listing: the folder's regular files, their facts, and their
// descriptions from the folder's FILES.BBS, else its DESCRIPT.ION. Everything goes through the
// host layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "list_maker/records.h"
#include "list_maker/text_cleanup.h"
#include "list_maker/warnings.h"
#include "platform/file_system.h"
#include "platform/wall_clock.h"

namespace varnox::list {

enum class SortOrder { kName, kDate, kSize };

struct AreaRequest {
  std::string folder;  // as given
  std::string title;   // as given; empty: the folder's own name
  int number = 1;
  SortOrder sort = SortOrder::kName;
  bool skipMissing = false;
  // The list's own output file, left out of the listing when it lies in the folder.
  std::optional<platform::FileInfo> output;
};

// Why a host call failed, in a few plain words.
std::string HostReason(platform::HostCondition condition);

// Reads all of a file into `bytes`.
platform::HostCondition ReadWholeFile(platform::FileSystem& files, const std::string& path,
                                      std::string& bytes);

class AreaReader {
 public:
  AreaReader(platform::FileSystem& files, platform::WallClock& clock, TextCleaner& cleaner,
             Warnings& warnings)
      : files_(files), clock_(clock), cleaner_(cleaner), warnings_(warnings) {}

  // Whether the folder can be listed at all; `reason` says why not.
  bool CanList(const std::string& folder, std::string& reason);

  // False, with `reason`, when the folder cannot be listed; a file or description file that
  // cannot be read is a warning, and the area is listed without it.
  bool Read(const AreaRequest& request, AreaListing& area, std::string& reason);

 private:
  platform::FileSystem& files_;
  platform::WallClock& clock_;
  TextCleaner& cleaner_;
  Warnings& warnings_;
};

}  // namespace varnox::list
