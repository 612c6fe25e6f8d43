// Conversion of UTF-8 text into code page 437, and of UTF-16 and the code pages into UTF-8, as
// the host's character set tables make them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnox::platform {

// The code pages that CodePageToUtf8 reads: 437, or the one ChooseCodePage chose.
enum class CodePage { k437, kChosen };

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
  // Opens the conversion from the code page that the host's tables call `name` ("CP850",
  // "CP866") into UTF-8, as CodePage::kChosen. False, with none chosen, when they know no such
  // code page.
  virtual bool ChooseCodePage(const std::string& name) = 0;
  // Whether each byte of the chosen code page, on its own, is at once one character or none
  // (a byte it gives no character): never the first of several bytes, as in a double-byte page
  // or an escape into another character set, nor one whose character waits for the bytes after
  // it, as a letter does where the tables join it with the mark that may follow. False when
  // none was chosen.
  virtual bool ChosenCodePageIsOneByteACharacter() = 0;
  // Converts `bytes` in code page `page` into UTF-8 added to `utf8`, a byte that is no
  // character of it written as U+FFFD. False when the host cannot convert from that code page
  // (for kChosen: none was chosen).
  virtual bool CodePageToUtf8(std::string_view bytes, CodePage page, std::string& utf8) = 0;
};

}  // namespace varnox::platform
