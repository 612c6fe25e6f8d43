// Texts in UTF-16, as a Windows tool writes a description file or an export, for tests.
#pragma once

#include <string>

namespace varnox::testing {

// The units of `text` as bytes in either order, with no byte order mark.
inline std::string Utf16Units(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// A whole UTF-16 file: its byte order mark, then its units.
inline std::string Utf16File(const std::u16string& text, bool bigEndian) {
  return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf16Units(text, bigEndian);
}

}  // namespace varnox::testing
