// Conversion of UTF-8 text into code page 437, as the host's character set tables make it.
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
};

}  // namespace varnox::platform
