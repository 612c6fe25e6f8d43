// The run: banner, argument and file checks, configuration, then the list colourizer.
#pragma once

#include <string>
#include <vector>

#include "services/line_files.h"
#include "services/text_console.h"

namespace varnox {

namespace platform {
class FileSystem;
}

// Runs the program once with its arguments (the program name first) and returns the exit status.
int RunVarnox(TextConsole& console, LineFileTable& files, platform::FileSystem& fileSystem,
              const std::vector<std::string>& arguments);

}  // namespace varnox
