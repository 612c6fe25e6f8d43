#include "driver/palette_warning.h"

#include "services/text/terminal_safe.h"

namespace varnox {

namespace {

constexpr const char* kColourNames[16] = {"black",     "blue",          "green",       "cyan",
                                          "red",       "magenta",       "brown",       "light grey",
                                          "dark grey", "light blue",    "light green", "light cyan",
                                          "light red", "light magenta", "yellow",      "white"};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Digits alone, a sign in front allowed.
bool IsPlainDecimal(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  if (word.empty()) return false;
  for (char c : word) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// The value of a plain decimal word, or a value no palette line gives when it is too long to
// be one.
long PlainValue(std::string_view word) {
  // Reads the first character unchecked, so the word must already have passed IsPlainDecimal.
  const bool negative = word[0] == '-';
  if (word[0] == '+' || word[0] == '-') word.remove_prefix(1);
  long value = 0;
  for (char c : word) {
    value = value * 10 + (c - '0');
    // Stops before a long digit string can overflow. The sign is dropped here, which is harmless
    // because 99999 matches no value from 0 to 15.
    if (value > 99999) return 99999;
  }
  return negative ? -value : value;
}

bool IsHexadecimal(std::string_view word) {
  return word.size() >= 2 && (word[0] == '0' || word[0] == '&') &&
         (word[1] == 'x' || word[1] == 'X' || word[1] == 'h' || word[1] == 'H');
}

// A byte as the warning shows it: a control byte as \xNN, so that the warning stays one line.
std::string Shown(char c) {
  return TerminalSafe(std::string_view(&c, 1), ControlNotation::kHexBytes);
}

}  // namespace

std::string PaletteProblem(std::string_view line, int value) {
  // Must come first: the value indexes the sixteen colour names further down.
  if (value < 0 || value > 15) {
    return "which gives " + std::to_string(value) + ", outside the colours 0 to 15";
  }
  const size_t start = line.find_first_not_of(" \t");
  const std::string_view word = start == std::string_view::npos
                                    ? std::string_view()
                                    : line.substr(start, line.find_first_of(" \t", start) - start);
  if (IsPlainDecimal(word) && PlainValue(word) == value) return {};

  const std::string became =
      ", so it became " + std::to_string(value) + " (" + kColourNames[value] + ")";
  if (IsHexadecimal(word)) {
    return "which is hexadecimal, and only a decimal number is read here" + became;
  }
  // A blank line also returns here, so the word is not empty when its first character is read
  // below.
  if (line.substr(0, 2).find_first_of("0123456789") == std::string_view::npos) {
    return "which holds no number in its first two characters" + became;
  }
  const std::string first = Shown(word[0]);
  if (IsLetter(word[0]))
    return "which begins with the letter \"" + first + "\", not a digit" + became;
  // For "141" the word is 141 but the value 14; for " 14" the blank uses up one character and the
  // value is 1.
  if (IsPlainDecimal(word)) return "of which only the first two characters count" + became;
  if (!IsDigit(word[0]) && word[0] != '+' && word[0] != '-' && word[0] != '.') {
    return "which begins with \"" + first + "\", not a digit" + became;
  }
  // Left for words such as "1.5", which start like a number but are not plain digits.
  return "which is no plain number from 0 to 15" + became;
}

}  // namespace varnox
