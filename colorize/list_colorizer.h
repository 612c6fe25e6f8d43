// The list colourizer: writes the header, then every line of the list with colour sequences in
// front of its fields, then the trailer.
//
// Palette slots: 1 frame, 2 area tag, 3 area name, 4 entry lead, 5 entry text, 6 rules,
// 7 totals labels, 8 totals values.
#pragma once

#include "colorize/ansi_color.h"
#include "colorize/config_file.h"
#include "services/line_files.h"
#include "services/text_console.h"

namespace varnox {

// The credit text of the banner and the trailer: exactly 34 characters, so that the banner
// centres it with 23 blanks and the trailer's framed texts are both 40 characters wide.
inline constexpr const char* kCreditText = "Freeware for bulletin board sysops";

// Opens the list (file 1), the header (file 3) and then the output (file 2), copies the header
// and closes it, colours the list through its summary, writes the trailer, closes every file and
// shows "Done!". Every failure is raised; when it returns, all that is left is to end the run.
void RunColorizer(const ConfigFile& configuration, LineFileTable& files, TextConsole& console,
                  AnsiColorBuilder& colors);

}  // namespace varnox
