#include "driver/palette_warning.h"

#include <gtest/gtest.h>

#include "services/text/text.h"

namespace varnox {
namespace {

// Each line with the value the configuration reader gives it, and what the warning says.
TEST(PaletteProblem, SaysWhatALineGaveAndWhy) {
  const struct {
    const char* line;
    const char* problem;  // empty: no warning
  } cases[] = {
      {"O9", "which begins with the letter \"O\", not a digit, so it became 0 (black)"},
      {"#9", "which begins with \"#\", not a digit, so it became 0 (black)"},
      // A control byte is shown as such, so that the warning stays one line.
      {"\n7", "which begins with \"\\x0A\", not a digit, so it became 7 (light grey)"},
      {"l4", "which begins with the letter \"l\", not a digit, so it became 0 (black)"},
      {"&H0E",
       "which is hexadecimal, and only a decimal number is read here, so it became 0 (black)"},
      {"0x0E",
       "which is hexadecimal, and only a decimal number is read here, so it became 0 (black)"},
      {"141", "of which only the first two characters count, so it became 14 (yellow)"},
      {" 14", "of which only the first two characters count, so it became 1 (blue)"},
      {"1.5", "which is no plain number from 0 to 15, so it became 1 (blue)"},
      {"-1", "which gives -1, outside the colours 0 to 15"},
      {"20", "which gives 20, outside the colours 0 to 15"},
      {"", "which holds no number in its first two characters, so it became 0 (black)"},
      {"yellow", "which holds no number in its first two characters, so it became 0 (black)"},
      {"1 4", ""},
      {"9\tframe", ""},
      {"9  frame", ""},
      {"14 area tag", ""},
      {" 9", ""},
      {"09", ""},
      {"15", ""},
  };
  for (const auto& c : cases) {
    const int value = RoundToInteger(TextToNumber(TextLeft(Text(c.line), 2)));
    EXPECT_EQ(PaletteProblem(c.line, value), c.problem) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace varnox
