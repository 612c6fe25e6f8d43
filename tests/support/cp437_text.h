// Lists and expected outputs written with the glyphs a reader sees: Cp437(" ┌───┬──┐") gives
// the code page 437 bytes " \xDA\xC4\xC4\xC4\xC2\xC4\xC4\xBF" that a list file holds. The table
// is the tests' own, kept apart from the program's, so that a wrong entry there shows here.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnox::testing {

// The box-drawing and shading glyphs of code page 437 that the tests use, with their bytes.
inline constexpr struct {
  char32_t glyph;
  char byte;
} kCp437Glyphs[] = {
    {U'─', '\xC4'}, {U'│', '\xB3'}, {U'┌', '\xDA'}, {U'┐', '\xBF'}, {U'└', '\xC0'},
    {U'┘', '\xD9'}, {U'┬', '\xC2'}, {U'┴', '\xC1'}, {U'═', '\xCD'}, {U'║', '\xBA'},
    {U'╔', '\xC9'}, {U'╗', '\xBB'}, {U'╚', '\xC8'}, {U'╝', '\xBC'}, {U'░', '\xB0'},
    {U'▒', '\xB1'}, {U'▓', '\xB2'}, {U'▌', '\xDD'}, {U'▐', '\xDE'}, {U'█', '\xDB'},
};

// `text` (UTF-8) in code page 437: ASCII as it is, each glyph of the table as its byte.
inline std::string Cp437(std::string_view text) {
  std::string bytes;
  for (size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      bytes += text[at++];
      continue;
    }
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t glyph = lead & (0x3F >> (length - 1));
    for (int i = 1; i < length && at + i < text.size(); ++i) {
      glyph = (glyph << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += length;
    bool found = false;
    for (const auto& entry : kCp437Glyphs) {
      if (entry.glyph == glyph) {
        bytes += entry.byte;
        found = true;
        break;
      }
    }
    if (!found) throw std::invalid_argument("no code page 437 byte in the tests' table");
  }
  return bytes;
}

// `lines` in code page 437, each ended by CR LF as a list file's lines are.
inline std::string Cp437Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += Cp437(line) + "\r\n";
  return text;
}

// `count` times `text`.
inline std::string Repeated(int count, const std::string& text) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

}  // namespace varnox::testing
