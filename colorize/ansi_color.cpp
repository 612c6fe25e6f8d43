#include "colorize/ansi_color.h"

#include <string_view>

namespace varnox {

namespace {

// SGR foreground codes of the colour indices 0 to 7; 8 to 15 reuse them with bold.
constexpr char kForegroundCode[8][2] = {{'3', '0'}, {'3', '4'}, {'3', '2'}, {'3', '6'},
                                        {'3', '1'}, {'3', '5'}, {'3', '3'}, {'3', '7'}};

}  // namespace

// Asked for before nearly every field of the list, so the sequence is put together in place:
// at most ESC "[1;37m", short enough for a text that needs no allocation.
Text AnsiColorBuilder::AnsiColor(int16_t index) {
  char sequence[8] = {'\x1b', '['};
  size_t length = 2;
  if (index > 7 && !boldState_) {
    sequence[length++] = '1';
    sequence[length++] = ';';
    boldState_ = true;
  }
  if (index < 8 && boldState_) {
    sequence[length++] = '0';
    sequence[length++] = ';';
    boldState_ = false;
  }
  if (index >= 0 && index <= 15) {
    sequence[length++] = kForegroundCode[index % 8][0];
    sequence[length++] = kForegroundCode[index % 8][1];
  } else {
    sequence[length++] = '0';
  }
  sequence[length++] = 'm';
  return Text(std::string_view(sequence, length));
}

}  // namespace varnox
