// UTF-8 to code page 437, and UTF-16 and the code pages to UTF-8, through the C library's iconv, in
// the locale whose transliteration tables it uses.
#pragma once

#include "platform/text_converter.h"

namespace varnox::platform {

class PosixTextConverter : public TextConverter {
 public:
  // Sets the process's character type locale to C.UTF-8: iconv's transliteration depends on it,
  // and the user's own locale would make the same list come out differently from run to run.
  PosixTextConverter();
  ~PosixTextConverter() override;
  PosixTextConverter(const PosixTextConverter&) = delete;
  PosixTextConverter& operator=(const PosixTextConverter&) = delete;

  bool Utf8ToCp437(std::string_view utf8, std::string& cp437, size_t& inexact) override;
  bool Utf16ToUtf8(std::string_view utf16, bool bigEndian, bool last, std::string& utf8,
                   size_t& used) override;
  bool ChooseCodePage(const std::string& name) override;
  bool ChosenCodePageIsOneByteACharacter() override;
  bool CodePageToUtf8(std::string_view bytes, CodePage page, std::string& utf8) override;

 private:
  // Each an iconv_t, or (iconv_t)-1 when the host has no such conversion.
  void* descriptor_;
  void* fromUtf16Le_;
  void* fromUtf16Be_;
  void* fromCp437_;
  void* fromChosen_;
};

}  // namespace varnox::platform
