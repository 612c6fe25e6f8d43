// The run: banner, argument and file checks, configuration, then the list colourizer.
#pragma once

#include <string>
#include <vector>

#include "services/console/text_console.h"
#include "services/files/line_files.h"

namespace varnox {

namespace platform {
class FileSystem;
class StandardStreams;
}  // namespace platform

// Runs the program once with its arguments (the program name first) and returns the exit
// status. What went wrong, and the warnings of a run that finished, go to `streams`' standard
// error once the console has been given back.
int RunVarnox(TextConsole& console, LineFileTable& files, platform::FileSystem& fileSystem,
              platform::StandardStreams& streams, const std::vector<std::string>& arguments);

}  // namespace varnox
