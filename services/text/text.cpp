/*
 * Builds, cuts, searches and converts length-limited byte strings, raising numbered errors instead
 * of returning a status. New texts go through constructors that check the limit, and slices are
 * cut as views so that only the final piece is copied. To read a number, TextToNumber picks the
 * form; the decimal reader scans characters into a DecimalLiteral, converts that, then checks any
 * suffix. The command tail is joined, cut and trimmed first, and upper-cased in a second pass.
 */
#include "services/text/text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>

#include "services/text/errors.h"

namespace varnox {

namespace {

constexpr size_t kMaxBytes = static_cast<size_t>(Text::kMaxLength);

// Runs a text-building step; a failed allocation becomes error 14.
template <typename Build>
Text Building(Build build) {
  // Only bad_alloc is caught, so an error raised inside build, such as error 5 for a text that is
  // too long, passes through with its own number.
  try {
    return build();
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfStringSpace);
  }
}

Text FromBytes(std::string_view bytes) {
  return Building([&] { return Text(bytes); });
}

}  // namespace

Text::Text(std::string_view bytes) {
  if (bytes.size() > kMaxBytes) RaiseError(kIllegalFunctionCall);
  try {
    bytes_.assign(bytes);
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfStringSpace);
  }
}

Text::Text(std::string&& bytes) {
  if (bytes.size() > kMaxBytes) RaiseError(kIllegalFunctionCall);
  bytes_ = std::move(bytes);
}

Text operator+(const Text& a, const Text& b) {
  // Checked before anything is allocated, so a joined text over the limit gives error 5, not 14.
  if (a.bytes_.size() + b.bytes_.size() > kMaxBytes) RaiseError(kIllegalFunctionCall);
  return Building([&] {
    std::string joined;
    joined.reserve(a.bytes_.size() + b.bytes_.size());
    joined.append(a.bytes_).append(b.bytes_);
    return Text(std::move(joined));
  });
}

Text& Text::operator+=(const Text& b) {
  return Append(b.bytes_);
}

Text& Text::Append(std::string_view bytes) {
  // Both failures leave the text as it was: the length is checked first, and a std::string append
  // that throws changes nothing.
  if (bytes_.size() + bytes.size() > kMaxBytes) RaiseError(kIllegalFunctionCall);
  try {
    bytes_.append(bytes);
  } catch (const std::bad_alloc&) {
    RaiseError(kOutOfStringSpace);
  }
  return *this;
}

// The raising place recorded is the call in this body, so slice errors raised through here share
// one location value.
void RaiseBadSlice() {
  RaiseError(kIllegalFunctionCall);
}

std::string_view TextLeftView(const Text& s, int16_t n) {
  return TextLeftView(s.Bytes(), n);
}

std::string_view TextRightView(const Text& s, int16_t n) {
  return TextRightView(s.Bytes(), n);
}

std::string_view TextMidView(const Text& s, int16_t start, int16_t n) {
  return TextMidView(s.Bytes(), start, n);
}

Text TextLeft(const Text& s, int16_t n) {
  return FromBytes(TextLeftView(s, n));
}

Text TextRight(const Text& s, int16_t n) {
  return FromBytes(TextRightView(s, n));
}

Text TextMid(const Text& s, int16_t start, int16_t n) {
  return FromBytes(TextMidView(s, start, n));
}

// Positions count from 1, and 0 means not found. An empty s gives 0 even for an empty pattern;
// otherwise an empty pattern matches at start itself while start is within s. Looking for "B" in
// "ABAB" from 3 searches from offset 2, finds offset 3 and returns 4.
int16_t TextFind(int16_t start, const Text& s, const Text& pattern) {
  if (start < 1) RaiseError(kIllegalFunctionCall);
  if (s.Empty()) return 0;
  if (pattern.Empty()) return start <= s.Length() ? start : 0;
  const size_t found = s.Bytes().find(pattern.Bytes(), static_cast<size_t>(start - 1));
  return found == std::string_view::npos ? 0 : static_cast<int16_t>(found + 1);
}

Text TextTrimLeft(const Text& s) {
  const std::string_view bytes = s.Bytes();
  const size_t first = bytes.find_first_not_of(' ');
  return first == std::string_view::npos ? Text() : FromBytes(bytes.substr(first));
}

std::string_view TextTrimRightView(const Text& s) {
  const std::string_view bytes = s.Bytes();
  const size_t last = bytes.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : bytes.substr(0, last + 1);
}

Text TextTrimRight(const Text& s) {
  return FromBytes(TextTrimRightView(s));
}

Text TextChar(int16_t code) {
  if (code < 0 || code > 255) RaiseError(kIllegalFunctionCall);
  const char byte = static_cast<char>(code);
  return FromBytes(std::string_view(&byte, 1));
}

Text TextRepeat(int16_t n, int16_t code) {
  if (code < 0 || code > 255) RaiseError(kIllegalFunctionCall);
  // Must come before the cast below, which would turn a negative count into a huge size.
  if (n < 0) RaiseError(kIllegalFunctionCall);
  return Building(
      [&] { return Text(std::string(static_cast<size_t>(n), static_cast<char>(code))); });
}

Text TextRepeat(int16_t n, const Text& c) {
  if (c.Empty()) RaiseError(kIllegalFunctionCall);
  return TextRepeat(n, static_cast<int16_t>(c.At(1)));
}

Text TextSpaces(int16_t n) {
  return TextRepeat(n, static_cast<int16_t>(' '));
}

Text NumberToText(int16_t n) {
  // Widened to int so that -32768 can be negated. A blank holds the sign's place: 5 gives " 5" and
  // -5 gives "-5".
  const int value = n;
  std::string digits = std::to_string(value < 0 ? -value : value);
  return FromBytes(std::string(1, value < 0 ? '-' : ' ') + digits);
}

namespace {

// Only this many characters of a number's text are ever looked at.
constexpr size_t kNumberWindow = 255;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The "&H", "&O" and "&" forms. `rest` starts after the "&".
double ReadBaseNumber(std::string_view rest) {
  unsigned base = 8;
  if (!rest.empty() && (rest[0] == 'H' || rest[0] == 'h')) {
    base = 16;
    rest.remove_prefix(1);
  } else if (!rest.empty() && (rest[0] == 'O' || rest[0] == 'o')) {
    rest.remove_prefix(1);
  }
  rest = rest.substr(0, kNumberWindow);

  size_t i = 0;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
    negative = rest[i] == '-';
    ++i;
  }
  uint64_t value = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    unsigned digit;
    if (IsDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      break;
    }
    // An 8 or 9 ends an octal number instead of raising an error: "&18" reads as 1.
    if (digit >= base) break;
    // Cannot wrap: value is at most FFFFFFFF before this, and one more digit fits easily in 64
    // bits.
    value = value * base + digit;
    // Digits past 32 bits cannot be held.
    if (value > 0xFFFFFFFFull) RaiseError(kOverflow);
  }
  // The sign is applied to the 32-bit pattern before the width is chosen. In hexadecimal, FFFF
  // gives -1, 10000 gives 65536, and -1 becomes FFFFFFFF, which is again -1.
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  // 0 to FFFF reads as a 16-bit number, anything larger as a 32-bit one.
  if (bits <= 0xFFFFu) return static_cast<int16_t>(static_cast<uint16_t>(bits));
  return static_cast<int32_t>(bits);
}

// What the scan of a decimal number found, before any of it is converted.
struct DecimalLiteral {
  std::string mantissa;  // what strtod reads before the exponent: digits and a point
  std::string exponent;  // the exponent's sign and digits
  bool negative = false;
  bool anything = false;  // a digit, a point or an exponent letter has been read
  bool point = false;
  bool exponentLetter = false;
  bool exponentDigits = false;
  char ending = '\0';  // the character that ended the number; NUL for the end of the window
};

// Reads the number's characters, blanks anywhere among them ignored, up to the first one that
// cannot go on the number.
DecimalLiteral ScanDecimal(std::string_view window) {
  DecimalLiteral literal;
  bool sawSign = false;
  bool exponentSignAllowed = false;
  for (const char c : window) {
    if (IsBlank(c)) continue;
    if (!literal.exponentLetter) {
      if (IsDigit(c)) {
        literal.mantissa.push_back(c);
        literal.anything = true;
        continue;
      }
      if (c == '.' && !literal.point) {
        literal.mantissa.push_back('.');
        literal.point = true;
        literal.anything = true;
        continue;
      }
      // A sign counts once and only before the rest of the number; in "5-3" the minus ends the
      // number at 5.
      if ((c == '+' || c == '-') && !literal.anything && !sawSign) {
        literal.negative = c == '-';
        sawSign = true;
        continue;
      }
      if (IsExponentLetter(c)) {
        literal.exponentLetter = true;
        literal.anything = true;
        exponentSignAllowed = true;
        continue;
      }
    } else {
      if ((c == '+' || c == '-') && exponentSignAllowed) {
        literal.exponent.push_back(c);
        exponentSignAllowed = false;
        continue;
      }
      if (IsDigit(c)) {
        literal.exponent.push_back(c);
        literal.exponentDigits = true;
        exponentSignAllowed = false;
        continue;
      }
    }
    literal.ending = c;
    break;
  }
  return literal;
}

// The value of the scanned number; 6 when it is beyond a double, 0 when it is too small for one.
double DecimalValue(const DecimalLiteral& literal) {
  double value = 0.0;
  if (literal.mantissa.find_first_of("0123456789") != std::string::npos) {
    std::string number = literal.mantissa;
    // The letter is rewritten as e because strtod does not know D: "1D3" becomes "1e3". An
    // exponent without digits is dropped, so "1E+" is 1.
    if (literal.exponentDigits) number += "e" + literal.exponent;
    // strtod leaves errno alone on success, so an old ERANGE would otherwise be taken for this
    // number's.
    errno = 0;
    value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE) {
      // ERANGE covers both ends of the range; an infinite result tells too large from too small.
      if (std::isinf(value)) RaiseError(kOverflow);
      value = 0.0;
    }
  }
  return literal.negative ? -value : value;
}

double ReadDecimalNumber(std::string_view window) {
  const DecimalLiteral literal = ScanDecimal(window);
  // A suffix is checked once anything of the number was read, and only after the value is:
  // a value beyond a double overflows whatever its suffix.
  const double value = DecimalValue(literal);
  // "%" limits the value to 16 bits and "&" to 32: "40000%" raises 13 while "40000&" is 40000. A
  // point or exponent letter raises 13 with either suffix, so "1.0%" is refused.
  if (literal.anything && (literal.ending == '%' || literal.ending == '&')) {
    if (literal.point || literal.exponentLetter) RaiseError(kTypeMismatch);
    const double low = literal.ending == '%' ? -32768.0 : -2147483648.0;
    const double high = literal.ending == '%' ? 32767.0 : 2147483647.0;
    if (value < low || value > high) RaiseError(kTypeMismatch);
  }
  return value;
}

}  // namespace

// A NUL ends the text. Leading blanks are skipped here so that an "&" can be seen and so that they
// take nothing from the window; blanks later in a decimal number do count towards it.
double TextToNumber(const Text& s) {
  std::string_view bytes = s.Bytes();
  if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
    bytes = bytes.substr(0, nul);
  }
  size_t first = 0;
  while (first < bytes.size() &&
         (bytes[first] == ' ' || bytes[first] == '\t' || bytes[first] == '\n')) {
    ++first;
  }
  bytes.remove_prefix(first);
  if (!bytes.empty() && bytes[0] == '&') return ReadBaseNumber(bytes.substr(1));
  return ReadDecimalNumber(bytes.substr(0, kNumberWindow));
}

int16_t RoundToInteger(double x) {
  const double rounded = std::nearbyint(x);  // the default rounding mode sends halves to even
  // Written as a negated test so that NaN is refused too. Rounding comes first: 2.5 gives 2,
  // 32767.4 gives 32767, and 32767.5 becomes 32768, which raises error 6.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) RaiseError(kOverflow);
  return static_cast<int16_t>(rounded);
}

// Skips the first argument and joins the rest with single blanks. The cut to 126 bytes comes
// before leading blanks are dropped, so those blanks use up part of the limit; a carriage return
// or NUL then ends the tail.
Text CommandTailAsTyped(const std::vector<std::string>& arguments) {
  constexpr size_t kTailLimit = 126;
  std::string tail;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) tail.push_back(' ');
    tail += arguments[i];
    if (tail.size() >= kTailLimit) break;
  }
  if (tail.size() > kTailLimit) tail.resize(kTailLimit);

  size_t i = tail.find_first_not_of(' ');
  std::string result;
  for (; i != std::string::npos && i < tail.size(); ++i) {
    char c = tail[i];
    if (c == '\r' || c == '\0') break;
    result.push_back(c);
  }
  return FromBytes(result);
}

Text CommandTail(const std::vector<std::string>& arguments) {
  std::string tail(CommandTailAsTyped(arguments).Bytes());
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return FromBytes(tail);
}

}  // namespace varnox
