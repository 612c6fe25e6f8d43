// Conversion of UTF-8 text into code page 437, and of UTF-16 into UTF-8, as the host's
// character set tables make them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnox::platform {

class TextConverter {
 public:
  virtual ~TextConverter() = default;
  // Converts valid UTF-8 `utf8` into `cp437`, a character that code page 437 lacks written as
  // the nearest it has (letters without their accents, "?" where there is none). `inexact` is
  // how many characters were not converted exactly. False when the host cannot convert at all;
  // `cp437` is then empty.
  virtual bool Utf8ToCp437(std::string_view utf8, std::string& cp437, size_t& inexact) = 0;
  // Converts UTF-16 `utf16` (big-endian when `bigEndian`, else little-endian; no byte order
  // mark) into UTF-8 added to `utf8`, a unit that is no character (a lone surrogate) written as
  // U+FFFD. `used` is how many bytes were taken: a character cut by the end of `utf16` is left
  // for the caller to hand in again with the bytes that follow, unless `last` says none
  // follow, when it too becomes U+FFFD. False when the host cannot convert UTF-16 at all.
  virtual bool Utf16ToUtf8(std::string_view utf16, bool bigEndian, bool last, std::string& utf8,
                           size_t& used) = 0;
};

}  // namespace varnox::platform
