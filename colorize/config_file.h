// The configuration of one run, as plain data: the three paths exactly as read, and the eight
// palette values.
#pragma once

#include <array>
#include <cstdint>

#include "services/text/text.h"

namespace varnox {

// What each palette slot colours; slot n is the configuration's line n + 3.
enum class PaletteSlot {
  kFrame = 1,        // the area box top, the title's column 13 and closing bar, the summary frame
  kAreaTag = 2,      // the title text from column 3 to its first bar; summary line 6
  kAreaName = 3,     // the title text between its bars; the inside of summary line 4
  kEntryLead = 4,    // columns 1 to 13 of an entry block's first line (a long name: to its blank)
  kEntryText = 5,    // the rest of that line
  kRules = 6,        // block rules and the summary rule
  kTotalsLabel = 7,  // the totals line's labels
  kTotalsValue = 8,  // the totals line's values; summary line 2
};

struct ConfigFile {
  Text headerPath;  // copied to the top of the output
  Text listPath;    // the list to colour
  Text outputPath;  // created or emptied
  // Palette slots 1 to 8 are palette[0] to palette[7].
  std::array<int16_t, 8> palette{};

  // Where the configuration came from, which an output must not overwrite either, and the
  // palette lines as read, for the warnings about them.
  Text configurationPath;
  std::array<Text, 8> paletteText{};

  int16_t Slot(PaletteSlot slot) const {
    return palette[static_cast<size_t>(static_cast<int>(slot) - 1)];
  }
};

}  // namespace varnox
