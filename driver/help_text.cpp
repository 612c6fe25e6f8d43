#include "driver/help_text.h"

namespace varnox {

const std::string_view kHelpText =
    "usage: varnox CONFIG-FILE\n"
    "       varnox -h | --help | -V | --version\n"
    "Colours a code page 437 BBS file listing with ANSI sequences.\n"
    "\n"
    "Everything after the program name is one path, cut after its first 126 bytes.\n"
    "The four options count only alone, typed exactly so, and with no file of that\n"
    "name.\n"
    "Paths in CONFIG-FILE are taken from the working directory, not from its folder.\n"
    "\n"
    "CONFIG-FILE holds eleven lines with CR LF line ends:\n"
    "   1  header file, copied to the top of the output\n"
    "   2  list file to colour\n"
    "   3  output file, replaced when the run finishes\n"
    "   4  slot 1, frame colour (0 to 15; the first two characters count)\n"
    "   5  slot 2, area tag colour\n"
    "   6  slot 3, area name colour\n"
    "   7  slot 4, entry lead colour\n"
    "   8  slot 5, entry text colour\n"
    "   9  slot 6, rule colour\n"
    "  10  slot 7, totals label colour\n"
    "  11  slot 8, totals value colour\n"
    "\n"
    "Exit status: 0 done; 1 this text or the version could not be written;\n"
    "2 no configuration file given; 53 a file not found;\n"
    "n after \"Error #n Has Occured!\" (61 disk full, 62 input past end of file, ...);\n"
    "255 an error that could not be reported; a signal's own status when one ends\n"
    "the run.\n"
    "What went wrong is told on standard error.\n"
    "\n"
    "More in the manual page: man varnox (driver/varnox.1 in the source).\n";

const std::string_view kVersionText = "varnox 1.00\n";

}  // namespace varnox
