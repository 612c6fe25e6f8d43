// The one rule of what reaches a terminal in a message, byte by byte, in both notations.
#include "services/text/terminal_safe.h"

#include <gtest/gtest.h>

#include <string>

namespace varnox {
namespace {

TEST(TerminalSafe, ControlsAreShownAndEverythingElseStays) {
  const struct {
    const char* what;
    std::string bytes;
    std::string hex;       // as varnox shows it
    std::string question;  // as varnox-list shows it
  } cases[] = {
      {"plain ASCII", "LIST.TXT", "LIST.TXT", "LIST.TXT"},
      {"ESC and a sequence", "\x1B[2J", "\\x1B[2J", "?[2J"},
      {"a tab, a CR and an LF", "a\tb\rc\nd", "a\\x09b\\x0Dc\\x0Ad", "a?b?c?d"},
      {"NUL, BEL and DEL", std::string("\0\x07\x7F", 3), "\\x00\\x07\\x7F", "???"},
      {"an OSC that sets the title", "\x1B]0;X\x07", "\\x1B]0;X\\x07", "?]0;X?"},
      {"a C1 CSI as one byte", "a\x9Bmb", "a\\x9Bmb", "a?mb"},
      {"the first and last C1 bytes", "\x80\x9F", "\\x80\\x9F", "??"},
      {"a C1 CSI in UTF-8", "a\xC2\x9Bmb", "a\\xC2\\x9Bmb", "a?mb"},
      {"U+0080 and U+009F", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F", "??"},
      {"a UTF-8 letter and U+00A0", "caf\xC3\xA9\xC2\xA0!", "caf\xC3\xA9\xC2\xA0!",
       "caf\xC3\xA9\xC2\xA0!"},
      {"C1 bytes inside UTF-8 characters", "\xE2\x80\x9B\xC4\x80\xF0\x9F\x98\x80",
       "\xE2\x80\x9B\xC4\x80\xF0\x9F\x98\x80", "\xE2\x80\x9B\xC4\x80\xF0\x9F\x98\x80"},
      {"code page 437 bytes past 0x9F", "\xDA\xC4\xBF\xB3", "\xDA\xC4\xBF\xB3", "\xDA\xC4\xBF\xB3"},
      {"a code page 437 e acute, which is a C1 byte", "caf\x82", "caf\\x82", "caf?"},
      {"a UTF-8 letter whose second byte is 0x9B", "\xC3\x9B", "\xC3\x9B", "\xC3\x9B"},
      {"a cut sequence before a C1 byte", "\xE2\x9B", "\xE2\\x9B", "\xE2?"},
      {"an overlong form of ESC", "\xC0\x9B", "\xC0\\x9B", "\xC0?"},
      {"a lead byte at the end", "x\xC2", "x\xC2", "x\xC2"},
      {"nothing", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalSafe(c.bytes, ControlNotation::kHexBytes), c.hex) << c.what;
    EXPECT_EQ(TerminalSafe(c.bytes, ControlNotation::kQuestionMark), c.question) << c.what;
    // What is shown is shown again as it is: a message may pass through the rule twice.
    EXPECT_EQ(TerminalSafe(c.hex, ControlNotation::kHexBytes), c.hex) << c.what;
    EXPECT_EQ(TerminalSafe(c.question, ControlNotation::kQuestionMark), c.question) << c.what;
  }
}

}  // namespace
}  // namespace varnox
