#include "platform/posix/posix_text_converter.h"

#include <iconv.h>

#include <cerrno>
#include <clocale>

namespace varnox::platform {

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

PosixTextConverter::PosixTextConverter() {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  descriptor_ = iconv_open("CP437//TRANSLIT", "UTF-8");
  fromUtf16Le_ = iconv_open("UTF-8", "UTF-16LE");
  fromUtf16Be_ = iconv_open("UTF-8", "UTF-16BE");
  fromCp437_ = iconv_open("UTF-8", "CP437");
  fromChosen_ = kNoConversion;
}

PosixTextConverter::~PosixTextConverter() {
  for (void* descriptor : {descriptor_, fromUtf16Le_, fromUtf16Be_, fromCp437_, fromChosen_}) {
    if (descriptor != kNoConversion) iconv_close(static_cast<iconv_t>(descriptor));
  }
}

bool PosixTextConverter::Utf8ToCp437(std::string_view utf8, std::string& cp437, size_t& inexact) {
  cp437.clear();
  inexact = 0;
  if (descriptor_ == kNoConversion) return false;
  const iconv_t cd = static_cast<iconv_t>(descriptor_);
  // Puts the descriptor back in its initial state, so that nothing carries over from an earlier
  // call.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    // iconv moves the pointers and counts even when it fails, so what it did convert is kept
    // before the error is looked at.
    cp437.append(buffer, static_cast<size_t>(out - buffer));
    if (result != static_cast<size_t>(-1)) {
      inexact += result;
      continue;
    }
    // Only the buffer is full: the next round empties it and goes on from `in`.
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) {
      cp437.clear();
      return false;
    }
    // A character with no stand-in at all: "?" for it, and on with the next.
    cp437 += '?';
    ++inexact;
    const size_t skip = SequenceLength(static_cast<unsigned char>(*in));
    // Keeps `inLeft` from wrapping below zero: a lead byte 0xE2 with 2 bytes left skips 2, not 3.
    const size_t taken = skip < inLeft ? skip : inLeft;
    in += taken;
    inLeft -= taken;
  }
  return true;
}

bool PosixTextConverter::Utf16ToUtf8(std::string_view utf16, bool bigEndian, bool last,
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

bool PosixTextConverter::ChooseCodePage(const std::string& name) {
  if (fromChosen_ != kNoConversion) iconv_close(static_cast<iconv_t>(fromChosen_));
  // An empty name is the locale's own character set to iconv, and "//" begins its suffixes:
  // neither names a code page.
  fromChosen_ = name.empty() || name.find('/') != std::string::npos
                    ? kNoConversion
                    : iconv_open("UTF-8", name.c_str());
  return fromChosen_ != kNoConversion;
}

bool PosixTextConverter::ChosenCodePageIsOneByteACharacter() {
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

bool PosixTextConverter::CodePageToUtf8(std::string_view bytes, CodePage page, std::string& utf8) {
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

}  // namespace varnox::platform
