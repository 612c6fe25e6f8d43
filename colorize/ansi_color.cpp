#include "colorize/ansi_color.h"

namespace varnox {

namespace {

// SGR foreground codes of the colour indices 0 to 7; 8 to 15 reuse them with bold.
constexpr int16_t kForegroundCode[8] = {30, 34, 32, 36, 31, 35, 33, 37};

}  // namespace

Text AnsiColorBuilder::AnsiColor(int16_t index) {
  Text sequence = "\x1b[";
  if (index > 7 && !boldState_) {
    sequence += "1;";
    boldState_ = true;
  }
  if (index < 8 && boldState_) {
    sequence += "0;";
    boldState_ = false;
  }
  const int16_t code = (index >= 0 && index <= 15) ? kForegroundCode[index % 8] : 0;
  sequence += TextTrimLeft(NumberToText(code));
  sequence += "m";
  return sequence;
}

}  // namespace varnox
