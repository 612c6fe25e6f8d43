// The terminal's escape sequences by name, for the tests' expected bytes: a colour written as
// Sgr(kBold, Fg(kBlue)) rather than "\x1b[1;34m", a cursor move as CursorTo(4, 18). Also the
// order in which the terminal numbers the eight colours, which is not the PC's.
#pragma once

#include <string>

namespace varnox::testing {

inline const std::string kEsc = "\x1b";
inline const std::string kCrLf = "\r\n";
inline const std::string kBell = "\x07";
// CAN: the terminal drops an escape sequence it is in the middle of.
inline const std::string kCancel = "\x18";

// The eight colours in the terminal's (ANSI) order: Fg(kRed) is 31.
enum AnsiColour { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

// Select Graphic Rendition parameters.
inline constexpr int kReset = 0;  // every attribute off: the way bold is turned off
inline constexpr int kBold = 1;   // with a colour of 30 to 37, its bright form
constexpr int Fg(AnsiColour colour) {
  return 30 + colour;
}
constexpr int BrightFg(AnsiColour colour) {
  return 90 + colour;
}
constexpr int Bg(AnsiColour colour) {
  return 40 + colour;
}

// ESC [ p1 ; p2 ; ... m
template <typename... Codes>
std::string Sgr(int first, Codes... more) {
  std::string sequence = kEsc + "[" + std::to_string(first);
  ((sequence += ";" + std::to_string(more)), ...);
  return sequence + "m";
}

// ESC [ row H, and ESC [ row ; column H: rows and columns count from 1.
inline std::string CursorTo(int row) {
  return kEsc + "[" + std::to_string(row) + "H";
}
inline std::string CursorTo(int row, int column) {
  return kEsc + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}
inline const std::string kShowCursor = kEsc + "[?25h";
inline const std::string kHideCursor = kEsc + "[?25l";
inline const std::string kClearScreen = kEsc + "[2J";

// The terminal's colour of a PC text colour (0 to 15): the PC counts blue as 1 and red as 4,
// the terminal the other way round; both add 8 for the bright half.
inline constexpr AnsiColour kAnsiOfPc[8] = {kBlack, kBlue,    kGreen,  kCyan,
                                            kRed,   kMagenta, kYellow, kWhite};
constexpr int AnsiIndexOf(int pcColour) {
  return kAnsiOfPc[pcColour % 8] + (pcColour & 8);
}

}  // namespace varnox::testing
