// The configuration of one run, as plain data: the three paths exactly as read, and the eight
// palette values.
#pragma once

#include <array>
#include <cstdint>

#include "services/text/text.h"

namespace varnox {

struct ConfigFile {
  Text headerPath;  // copied to the top of the output
  Text listPath;    // the list to colour
  Text outputPath;  // created or emptied
  // Palette slots 1 to 8 are palette[0] to palette[7]; see list_colorizer.h for what each colours.
  std::array<int16_t, 8> palette{};

  // Where the configuration came from, which an output must not overwrite either, and the
  // palette lines as read, for the warnings about them.
  Text configurationPath;
  std::array<Text, 8> paletteText{};

  int16_t Slot(int number) const { return palette[static_cast<size_t>(number - 1)]; }
};

}  // namespace varnox
