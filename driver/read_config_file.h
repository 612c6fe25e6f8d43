// Reads the eleven-line configuration file: three paths, then eight palette values.
#pragma once

#include "colorize/config_file.h"
#include "services/files/line_files.h"

namespace varnox {

// Reads `path` as input file 1 and closes it again. Paths are kept exactly as read; a palette
// value is the number that the first two characters of its line begin with, rounded. A file of
// fewer than eleven lines raises 62; lines after the eleventh are never read.
ConfigFile ReadConfigFile(LineFileTable& files, const Text& path);

// The same, filling `configuration` as the lines are read, so that what was read before a
// raise is there for the diagnostic. A palette line's text is kept before it is converted.
void ReadConfigFile(LineFileTable& files, const Text& path, ConfigFile& configuration);

}  // namespace varnox
