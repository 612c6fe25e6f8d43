// One run of varnox-list: the command line, the areas read one at a time, the list written.
#pragma once

#include <string>
#include <vector>

#include "platform/archive_reader.h"
#include "platform/file_system.h"
#include "platform/standard_streams.h"
#include "platform/wall_clock.h"

namespace varnox::list {

// The host services a run uses.
struct ListMakerHost {
  platform::FileSystem& files;
  platform::WallClock& clock;
  platform::StandardStreams& streams;
  platform::ArchiveReader& archives;
};

inline constexpr int kListWritten = 0;
inline constexpr int kListNotMade = 1;
inline constexpr int kBadUsage = 2;

// `arguments` begins with the program's name. Gives the exit status.
int RunListMaker(ListMakerHost& host, const std::vector<std::string>& arguments);

}  // namespace varnox::list
