// The glyphs of code page 437, as the PC's text screen shows every byte, in Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace varnox {

// The Unicode character that shows byte `byte` on the screen. Byte 0 is a blank; 1 to 31 and
// 127 are their pictures (27 is a left arrow), never control characters.
char32_t Cp437Glyph(uint8_t byte);

// Appends `code` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace varnox
