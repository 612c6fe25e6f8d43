// The one place where the texts the list is made of become code page 437 that varnox reads
// as it was meant: names, titles, the board, the note, the uploader and the descriptions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "list_maker/warnings.h"

namespace varnox::list {

// What a text is written in. kCodePage is what a board's description text is when it is not
// UTF-8: code page 437, unless the run chose another (TextCleaner::ChooseCodePage).
enum class Encoding { kCp437, kUtf8, kCodePage };

bool IsValidUtf8(std::string_view bytes);

// Which a whole description file is, by the rule that tells a UTF-8 file from a code page 437
// one (services/text/utf8_evidence.h): kUtf8 or kCodePage.
Encoding DescriptionFileEncoding(std::string_view bytes);

// A file that begins with a UTF-16 byte order mark (FF FE little-endian, FE FF big-endian) is
// UTF-16, as Windows tools write text: it is read as the UTF-8 that its characters are.
enum class ByteOrderMark { kNone, kUtf16LittleEndian, kUtf16BigEndian };
inline constexpr size_t kByteOrderMarkSize = 2;
// The mark that a file whose first bytes are `start` begins with.
ByteOrderMark LeadingByteOrderMark(std::string_view start);

// The code pages that TextConverter::CodePageToUtf8 reads: 437, or the one ChooseCodePage chose.
enum class CodePage { k437, kChosen };

// UTF-8 into code page 437, and UTF-16 and the code pages into UTF-8, as the C library's iconv
// converts them. Its transliteration follows the process's character type locale, which the
// program sets to C.UTF-8 before it converts (platform::posix::UseUtf8CharacterTypes), so that the
// same list comes out whatever the user's locale is.
class TextConverter {
 public:
  TextConverter();
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // Converts valid UTF-8 `utf8` into `cp437`, a character that code page 437 lacks written as
  // the nearest it has (letters without their accents, "?" where there is none). `inexact` is
  // how many characters were not converted exactly. False when the host cannot convert at all;
  // `cp437` is then empty.
  bool Utf8ToCp437(std::string_view utf8, std::string& cp437, size_t& inexact);
  // Converts UTF-16 `utf16` (big-endian when `bigEndian`, else little-endian; no byte order
  // mark) into UTF-8 added to `utf8`, a unit that is no character (a lone surrogate) written as
  // U+FFFD. `used` is how many bytes were taken: a character cut by the end of `utf16` is left
  // for the caller to hand in again with the bytes that follow, unless `last` says none
  // follow, when it too becomes U+FFFD. False when the host cannot convert UTF-16 at all.
  bool Utf16ToUtf8(std::string_view utf16, bool bigEndian, bool last, std::string& utf8,
                   size_t& used);
  // Opens the conversion from the code page that the host's tables call `name` ("CP850",
  // "CP866") into UTF-8, as CodePage::kChosen. False, with none chosen, when they know no such
  // code page.
  bool ChooseCodePage(const std::string& name);
  // Whether each byte of the chosen code page, on its own, is at once one character or none
  // (a byte it gives no character): never the first of several bytes, as in a double-byte page
  // or an escape into another character set, nor one whose character waits for the bytes after
  // it, as a letter does where the tables join it with the mark that may follow. False when
  // none was chosen.
  bool ChosenCodePageIsOneByteACharacter();
  // Converts `bytes` in code page `page` into UTF-8 added to `utf8`, a byte that is no
  // character of it written as U+FFFD. False when the host cannot convert from that code page
  // (for kChosen: none was chosen).
  bool CodePageToUtf8(std::string_view bytes, CodePage page, std::string& utf8);

 private:
  // Each an iconv_t, or (iconv_t)-1 when the host has no such conversion.
  void* toCp437_;
  void* fromUtf16Le_;
  void* fromUtf16Be_;
  void* fromCp437_;
  void* fromChosen_;
};

// The UTF-8 of a UTF-16 file, made piece by piece as the file is read.
class Utf16Decoder {
 public:
  Utf16Decoder(TextConverter& converter, ByteOrderMark mark)
      : converter_(converter), bigEndian_(mark == ByteOrderMark::kUtf16BigEndian) {}
  // The UTF-8 of the file's next bytes (its mark left out) added to `utf8`. A character cut by
  // the end of `bytes` waits for the next piece; at the `last`, it becomes U+FFFD. False when
  // the host cannot convert UTF-16.
  bool Decode(std::string_view bytes, bool last, std::string& utf8);

 private:
  TextConverter& converter_;
  bool bigEndian_;
  std::string pending_;
};

// Which a single text from the command line or the file system is: UTF-8 when it is valid
// UTF-8 (as Linux names and arguments are), else code page 437.
Encoding TextEncoding(std::string_view bytes);

class TextCleaner {
 public:
  TextCleaner(TextConverter& converter, Warnings& warnings)
      : converter_(converter), warnings_(warnings) {}

  // Reads the texts in Encoding::kCodePage in the code page the host's tables call `name`
  // ("CP850", "CP866") from now on, converted to code page 437 as UTF-8 is. False, with code
  // page 437 kept, when the host knows no such code page, when it spells ASCII otherwise (the
  // description files are split into names and lines by their ASCII bytes before this), or
  // when it is neither UTF-8 nor a page of one byte a character, each a glyph in code page 437.
  bool ChooseCodePage(const std::string& name);
  // Whether each byte above the blank of a text in Encoding::kCodePage shows as one glyph or
  // more: false only where UTF-8 is the code page chosen.
  bool EachByteShowsAGlyph() const { return !utf8Chosen_; }

  // `bytes` in `encoding` as clean code page 437: a tab becomes a blank; other control bytes
  // (below 0x20, 0x7F) and ESC sequences are dropped, since a CR would end a list line for
  // varnox and 0x1A the list; each change is a warning about `subject`.
  std::string Clean(std::string_view bytes, Encoding encoding, std::string_view subject);
  // The same for an area title, whose bars 0xB3 become "|": a bar inside the title would be
  // taken for the end of the area's name.
  std::string CleanTitle(std::string_view bytes, Encoding encoding, std::string_view subject);
  // The same for an uploader, without the blanks at its end, so that a blank one is none.
  std::string CleanUploader(std::string_view bytes, Encoding encoding, std::string_view subject);
  // The same for a text of several lines, as a FILE_ID.DIZ or a board's own description is:
  // its lines (CR LF, LF or CR), each without blanks at its end, the empty ones at either end
  // dropped, nothing after a 0x1A.
  std::vector<std::string> CleanLines(std::string_view bytes, Encoding encoding,
                                      std::string_view subject);
  // `bytes` in `encoding` as the UTF-8 that a warning shows on the terminal: a name as listed
  // or as a description file spells it is never shown in the bytes of another code page.
  std::string ForTerminal(std::string_view bytes, Encoding encoding);
  // The converter it uses, for a file to be read as UTF-8 before its texts are cleaned.
  TextConverter& Converter() { return converter_; }

 private:
  // Chooses `name` in the converter and tells whether ChooseCodePage takes it.
  bool OpenCodePage(const std::string& name);
  std::string ToCp437(std::string_view bytes, Encoding encoding, std::string_view subject);
  std::string Utf8ToCp437(std::string_view utf8, std::string_view subject);
  std::string CleanCp437(std::string_view text, bool keepLineEnds, std::string_view subject);

  TextConverter& converter_;
  Warnings& warnings_;
  bool codePageChosen_ = false;
  bool utf8Chosen_ = false;
};

}  // namespace varnox::list
