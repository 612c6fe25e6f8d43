// Reads the eleven-line configuration file: three paths, then eight palette values.
#pragma once

#include <string>

#include "colorize/config_file.h"
#include "services/files/line_files.h"

namespace varnox {

// Reads `path` as input file 1 into `configuration` and closes it again, filling it as the lines
// are read, so that what was read before a raise is there for the diagnostic. Paths are kept
// exactly as read; a palette value is the number that the first two characters of its line
// begin with, rounded, and its line's text is kept before it is converted. A file of fewer than
// eleven lines raises 62; lines after the eleventh are never read. Returns the host file it was
// read from.
std::string ReadConfigFile(LineFileTable& files, const Text& path, ConfigFile& configuration);

}  // namespace varnox
