#include "list_maker/text_cleanup.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "services/text/utf8_evidence.h"

namespace varnox::list {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kBar = 0xB3;

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t length = Utf8SequenceLength(bytes);
    // A length of 0 means no valid sequence starts here; going on would remove nothing and loop
    // forever.
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

Encoding DescriptionFileEncoding(std::string_view bytes) {
  Utf8Evidence evidence;
  evidence.FeedLine(bytes);
  return evidence.IsUtf8() ? Encoding::kUtf8 : Encoding::kCodePage;
}

ByteOrderMark LeadingByteOrderMark(std::string_view start) {
  if (start.substr(0, kByteOrderMarkSize) == "\xFF\xFE") return ByteOrderMark::kUtf16LittleEndian;
  if (start.substr(0, kByteOrderMarkSize) == "\xFE\xFF") return ByteOrderMark::kUtf16BigEndian;
  return ByteOrderMark::kNone;
}

bool Utf16Decoder::Decode(std::string_view bytes, bool last, std::string& utf8) {
  pending_.append(bytes);
  size_t used = 0;
  if (!converter_.Utf16ToUtf8(pending_, bigEndian_, last, utf8, used)) return false;
  pending_.erase(0, used);
  return true;
}

Encoding TextEncoding(std::string_view bytes) {
  // ASCII bytes are the same in both encodings, so pure ASCII is called code page 437 and needs no
  // conversion.
  return !IsAscii(bytes) && IsValidUtf8(bytes) ? Encoding::kUtf8 : Encoding::kCp437;
}

bool TextCleaner::ChooseCodePage(const std::string& name) {
  codePageChosen_ = OpenCodePage(name);
  return codePageChosen_;
}

bool TextCleaner::OpenCodePage(const std::string& name) {
  utf8Chosen_ = false;
  if (!converter_.ChooseCodePage(name)) return false;
  // Every printable ASCII byte, the tab and the line ends.
  std::string ascii = "\t\n\r";
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  std::string utf8;
  if (!converter_.CodePageToUtf8(ascii, CodePage::kChosen, utf8) || utf8 != ascii) {
    return false;
  }
  // The description files' reader bounds what an entry keeps by counting each byte of a text
  // that is not UTF-8 above the blank (DEL aside) as one glyph sure to show. So a page is taken
  // only where that holds: each byte on its own is one character at once, or none (a "?"),
  // that code page 437 writes as one glyph or more. A double-byte page, or one whose tables
  // join a letter and its mark, would show fewer than the reader counted and lose lines
  // unseen. UTF-8 itself is taken too, for exports that are UTF-8 throughout; there the reader
  // counts only ASCII bytes as sure (EachByteShowsAGlyph).
  if (!converter_.ChosenCodePageIsOneByteACharacter()) {
    const std::string sample = "\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80";  // U+00E9 U+2500 U+1F600
    utf8.clear();
    utf8Chosen_ = converter_.CodePageToUtf8(sample, CodePage::kChosen, utf8) && utf8 == sample;
    return utf8Chosen_;
  }
  // Blanks beside a glyph are more than the reader counted (" 3/4 " for a fraction); a control
  // byte would be left out, and an ESC would take the bytes after it.
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < ' ' || c == 0x7F; };
  for (int value = 0x80; value <= 0xFF; ++value) {
    utf8.clear();
    std::string cp437;
    size_t inexact = 0;
    if (!converter_.CodePageToUtf8(std::string(1, static_cast<char>(value)), CodePage::kChosen,
                                   utf8) ||
        !converter_.Utf8ToCp437(utf8, cp437, inexact) ||
        cp437.find_first_not_of(' ') == std::string::npos ||
        std::any_of(cp437.begin(), cp437.end(), isControl)) {
      return false;
    }
  }
  return true;
}

std::string TextCleaner::ForTerminal(std::string_view bytes, Encoding encoding) {
  if (encoding == Encoding::kUtf8 || IsAscii(bytes)) return std::string(bytes);
  const CodePage page =
      encoding == Encoding::kCodePage && codePageChosen_ ? CodePage::kChosen : CodePage::k437;
  std::string utf8;
  if (!converter_.CodePageToUtf8(bytes, page, utf8)) return std::string(bytes);
  return utf8;
}

std::string TextCleaner::ToCp437(std::string_view bytes, Encoding encoding,
                                 std::string_view subject) {
  if (IsAscii(bytes)) return std::string(bytes);
  if (encoding == Encoding::kUtf8) return Utf8ToCp437(bytes, subject);
  if (encoding == Encoding::kCp437 || !codePageChosen_) return std::string(bytes);
  // Another code page goes through UTF-8, so that its letters become code page 437 ones by the
  // same tables, with the same warnings.
  std::string utf8;
  if (!converter_.CodePageToUtf8(bytes, CodePage::kChosen, utf8)) {
    warnings_.Warn(subject, "its code page cannot be converted here; its bytes are kept");
    return std::string(bytes);
  }
  return Utf8ToCp437(utf8, subject);
}

std::string TextCleaner::Utf8ToCp437(std::string_view bytes, std::string_view subject) {
  std::string converted;
  size_t inexact = 0;
  if (!converter_.Utf8ToCp437(bytes, converted, inexact)) {
    warnings_.Warn(subject, "UTF-8 cannot be converted to code page 437 here; its bytes are kept");
    return std::string(bytes);
  }
  if (inexact > 0) {
    // Transliterated characters count too ("e" for an e with a mark code page 437 lacks); only
    // those that became a "?" of their own are lost.
    const auto questionMarks = [](std::string_view text) {
      return std::count(text.begin(), text.end(), '?');
    };
    const auto lost = questionMarks(converted) - questionMarks(bytes);
    if (lost > 0) {
      warnings_.Warn(subject, std::to_string(lost) +
                                  (lost == 1 ? " character has" : " characters have") +
                                  " no form in code page 437 and " + (lost == 1 ? "is" : "are") +
                                  " listed as \"?\"");
    }
  }
  return converted;
}

std::string TextCleaner::Clean(std::string_view bytes, Encoding encoding,
                               std::string_view subject) {
  return CleanCp437(ToCp437(bytes, encoding, subject), false, subject);
}

std::vector<std::string> TextCleaner::CleanLines(std::string_view bytes, Encoding encoding,
                                                 std::string_view subject) {
  // A DOS text ends at its 0x1A, which editors of the time left after the last line.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      // All three line ends become LF before the cleaning, which would drop a CR as a control byte
      // and join two lines.
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  const std::string clean = CleanCp437(ToCp437(text, encoding, subject), true, subject);
  std::vector<std::string> lines;
  // With <=, the text after the last LF is a line too, even when empty: "a\n" gives "a" and "",
  // and the loop below removes the second.
  for (size_t start = 0; start <= clean.size();) {
    size_t end = clean.find('\n', start);
    if (end == std::string::npos) end = clean.size();
    std::string line = clean.substr(start, end - start);
    // In a line of blanks nothing is found, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
    start = end + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
  return lines;
}

std::string TextCleaner::CleanCp437(std::string_view text, bool keepLineEnds,
                                    std::string_view subject) {
  std::string clean;
  clean.reserve(text.size());
  size_t controls = 0, sequences = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\t') {
      clean += ' ';
    } else if (byte == kEscape) {
      // ESC [ parameters final, or ESC and one byte: the whole sequence goes.
      ++sequences;
      if (i + 1 < text.size() && text[i + 1] == '[') {
        // Skips to the final byte, 0x40 to 0x7E, and the for loop steps past it: in ESC
        // "[1;31mred" the next byte read is "r". A sequence cut off by the end of the text is
        // dropped too.
        i += 2;
        while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      } else if (i + 1 < text.size()) {
        ++i;
      }
    } else if (byte == '\n' && keepLineEnds) {
      // Without keepLineEnds a line feed falls through to the next branch and is counted as a
      // control byte.
      clean += '\n';
    } else if (byte < 0x20 || byte == 0x7F) {
      ++controls;
    } else {
      clean += text[i];
    }
  }
  if (sequences > 0) {
    warnings_.Warn(subject, std::to_string(sequences) +
                                (sequences == 1 ? " escape sequence" : " escape sequences") +
                                " left out");
  }
  if (controls > 0) {
    warnings_.Warn(subject, std::to_string(controls) +
                                (controls == 1 ? " control byte" : " control bytes") + " left out");
  }
  return clean;
}

std::string TextCleaner::CleanTitle(std::string_view bytes, Encoding encoding,
                                    std::string_view subject) {
  std::string title = Clean(bytes, encoding, subject);
  // Checked after the conversion, so a bar that came in as UTF-8 is caught as well.
  if (title.find(static_cast<char>(kBar)) != std::string::npos) {
    std::replace(title.begin(), title.end(), static_cast<char>(kBar), '|');
    warnings_.Warn(subject, "the bar 0xB3 in the area's title is listed as \"|\"");
  }
  return title;
}

std::string TextCleaner::CleanUploader(std::string_view bytes, Encoding encoding,
                                       std::string_view subject) {
  std::string uploader = Clean(bytes, encoding, subject);
  uploader.erase(uploader.find_last_not_of(' ') + 1);
  return uploader;
}

// The conversions, each through iconv.

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr size_t kUtf16Unit = 2;

// The length of the UTF-8 sequence that starts with `lead`, 1 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

TextConverter::TextConverter() {
  toCp437_ = iconv_open("CP437//TRANSLIT", "UTF-8");
  fromUtf16Le_ = iconv_open("UTF-8", "UTF-16LE");
  fromUtf16Be_ = iconv_open("UTF-8", "UTF-16BE");
  fromCp437_ = iconv_open("UTF-8", "CP437");
  fromChosen_ = kNoConversion;
}

TextConverter::~TextConverter() {
  for (void* descriptor : {toCp437_, fromUtf16Le_, fromUtf16Be_, fromCp437_, fromChosen_}) {
    if (descriptor != kNoConversion) iconv_close(static_cast<iconv_t>(descriptor));
  }
}

bool TextConverter::Utf8ToCp437(std::string_view utf8, std::string& cp437, size_t& inexact) {
  cp437.clear();
  inexact = 0;
  if (toCp437_ == kNoConversion) return false;
  const iconv_t cd = static_cast<iconv_t>(toCp437_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    cp437.append(buffer, static_cast<size_t>(out - buffer));
    if (result != static_cast<size_t>(-1)) {
      inexact += result;
      continue;
    }
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) {
      cp437.clear();
      return false;
    }
    // A character with no stand-in at all: "?" for it, and on with the next.
    cp437 += '?';
    ++inexact;
    const size_t skip = SequenceLength(static_cast<unsigned char>(*in));
    const size_t taken = skip < inLeft ? skip : inLeft;
    in += taken;
    inLeft -= taken;
  }
  return true;
}

bool TextConverter::Utf16ToUtf8(std::string_view utf16, bool bigEndian, bool last,
                                std::string& utf8, size_t& used) {
  used = 0;
  void* descriptor = bigEndian ? fromUtf16Be_ : fromUtf16Le_;
  if (descriptor == kNoConversion) return false;
  const iconv_t cd = static_cast<iconv_t>(descriptor);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf16.data());
  size_t inLeft = utf16.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    utf8.append(buffer, static_cast<size_t>(out - buffer));
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL) {
      // A character cut by the end: an odd byte, or the first half of a surrogate pair.
      if (!last) break;
      utf8 += kReplacementCharacter;
      in += inLeft;
      inLeft = 0;
    } else if (errno == EILSEQ) {
      utf8 += kReplacementCharacter;
      const size_t skip = kUtf16Unit < inLeft ? kUtf16Unit : inLeft;
      in += skip;
      inLeft -= skip;
    } else {
      return false;
    }
  }
  used = static_cast<size_t>(in - utf16.data());
  return true;
}

bool TextConverter::ChooseCodePage(const std::string& name) {
  if (fromChosen_ != kNoConversion) iconv_close(static_cast<iconv_t>(fromChosen_));
  // An empty name is the locale's own character set to iconv, and "//" begins its suffixes:
  // neither names a code page.
  fromChosen_ = name.empty() || name.find('/') != std::string::npos
                    ? kNoConversion
                    : iconv_open("UTF-8", name.c_str());
  return fromChosen_ != kNoConversion;
}

bool TextConverter::ChosenCodePageIsOneByteACharacter() {
  if (fromChosen_ == kNoConversion) return false;
  const iconv_t cd = static_cast<iconv_t>(fromChosen_);
  bool oneEach = true;
  for (int value = 0; value <= 0xFF && oneEach; ++value) {
    // Without the flush that ends a text: what a byte gives only then is held back.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char byte = static_cast<char>(value);
    char* in = &byte;
    size_t inLeft = 1;
    char buffer[16];
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
      oneEach = errno == EILSEQ;
    } else {
      const auto written = static_cast<size_t>(out - buffer);
      oneEach = written > 0 && written == SequenceLength(static_cast<unsigned char>(buffer[0]));
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return oneEach;
}

bool TextConverter::CodePageToUtf8(std::string_view bytes, CodePage page, std::string& utf8) {
  void* descriptor = page == CodePage::k437 ? fromCp437_ : fromChosen_;
  if (descriptor == kNoConversion) return false;
  const iconv_t cd = static_cast<iconv_t>(descriptor);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    utf8.append(buffer, static_cast<size_t>(out - buffer));
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) return false;
    // A byte the code page gives no character, or a character of several bytes cut by the end.
    utf8 += kReplacementCharacter;
    ++in;
    --inLeft;
  }
  // What the tables hold back for the bytes that may follow (a letter that a mark after it
  // would join) is written only when told that none follow.
  char* out = buffer;
  size_t outLeft = sizeof buffer;
  if (iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) return false;
  utf8.append(buffer, static_cast<size_t>(out - buffer));
  return true;
}

}  // namespace varnox::list
