/*
 * Compares chosen bytes with their known glyphs, then goes through bytes 1 to 255 for glyphs that
 * are distinct and printable, and last checks the UTF-8 encoder.
 */
#include "services/console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace varnox {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0A, U'◙'},      {0x1B, U'←'}, {0x1F, U'▼'},
      {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'},      {0x80, U'Ç'}, {0x9E, U'₧'},
      {0xB0, U'░'}, {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'},      {0xDB, U'█'}, {0xE1, U'ß'},
      {0xE6, U'µ'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> glyphs;
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = Cp437Glyph(static_cast<uint8_t>(byte));
    // Unicode has control characters from 0x7F to 0x9F too; 0xA0, the glyph of byte 255, is the
    // first allowed after them.
    EXPECT_TRUE(glyph >= 0x20 && (glyph < 0x7F || glyph >= 0xA0)) << byte;
    glyphs.insert(glyph);
  }
  EXPECT_EQ(glyphs.size(), 255u);  // byte 0 shares the blank with 32
}

TEST(Cp437, Utf8) {
  std::string out;
  // One character for each UTF-8 length, from 1 byte to 4.
  for (char32_t code : {U'A', U'é', U'═', U'\U0001F600'}) AppendUtf8(out, code);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x95\x90\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace varnox
