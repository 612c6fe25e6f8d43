// Text: the program's byte string, and every operation that slices, searches, builds or converts
// one.
//
// A Text holds 0 to 32767 bytes of code page 437, with no translation of any kind. Positions are
// 1-based and "not found" is 0. Counts, positions and lengths are 16-bit signed integers. The
// operations never change their arguments; a bad argument raises its numbered error (5, 6, 13),
// and running out of memory while building a text raises 14.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnox {

class Text {
 public:
  static constexpr int16_t kMaxLength = 32767;

  Text() = default;
  // From the program's own literals and from host bytes. Raises 5 past 32767 bytes.
  Text(const char* bytes) : Text(std::string_view(bytes)) {}
  explicit Text(std::string_view bytes);
  explicit Text(std::string&& bytes);

  int16_t Length() const { return static_cast<int16_t>(bytes_.size()); }
  bool Empty() const { return bytes_.empty(); }
  std::string_view Bytes() const { return bytes_; }
  // The byte at 1-based position `position`, which must lie within the text.
  unsigned char At(int position) const {
    return static_cast<unsigned char>(bytes_[static_cast<size_t>(position - 1)]);
  }

  // Joining: raises 5 when the result would pass 32767 bytes, and then delivers nothing.
  friend Text operator+(const Text& a, const Text& b);
  Text& operator+=(const Text& b);
  // The same join for bytes that are not a Text of their own, such as a slice of one.
  Text& Append(std::string_view bytes);

  // Makes the text empty but keeps its storage, so that a text filled again and again (a
  // line read or built per list line) allocates only when it grows past its longest so far.
  void Clear() { bytes_.clear(); }

  friend bool operator==(const Text& a, const Text& b) = default;

 private:
  std::string bytes_;
};

// Slicing. A negative count, or a start below 1, raises 5.
Text TextLeft(const Text& s, int16_t n);
Text TextRight(const Text& s, int16_t n);
Text TextMid(const Text& s, int16_t start, int16_t n = Text::kMaxLength);

// The same slices as views into `s`, with the same checks, for a caller that only looks at
// them or joins them at once: no copy is made. A view is valid while `s` is unchanged.
std::string_view TextLeftView(const Text& s, int16_t n);
std::string_view TextRightView(const Text& s, int16_t n);
std::string_view TextMidView(const Text& s, int16_t start, int16_t n = Text::kMaxLength);

// The same slices of bytes that are no Text of their own, such as a line read as a view. They
// are taken several times for every block of a list, so they are inline.
// Raises 5, for a negative count or a start below 1 given to a slice.
[[noreturn]] void RaiseBadSlice();
inline std::string_view TextLeftView(std::string_view s, int16_t n) {
  if (n < 0) RaiseBadSlice();
  return s.substr(0, static_cast<size_t>(n));
}
inline std::string_view TextRightView(std::string_view s, int16_t n) {
  if (n < 0) RaiseBadSlice();
  const size_t count = s.size() < static_cast<size_t>(n) ? s.size() : static_cast<size_t>(n);
  return s.substr(s.size() - count);
}
inline std::string_view TextMidView(std::string_view s, int16_t start,
                                    int16_t n = Text::kMaxLength) {
  if (n < 0) RaiseBadSlice();
  if (start < 1) RaiseBadSlice();
  if (static_cast<size_t>(start) > s.size()) return {};
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
}

// The position of the first `pattern` in `s` that begins at or after `start`; 0 when there is
// none. An empty `s` gives 0, also for an empty pattern. A start below 1 raises 5.
int16_t TextFind(int16_t start, const Text& s, const Text& pattern);

// Only the space 0x20 is trimmed; tabs and every other byte stay.
Text TextTrimLeft(const Text& s);
Text TextTrimRight(const Text& s);
std::string_view TextTrimRightView(const Text& s);

// The one-byte text of `code`; a code outside 0 to 255 raises 5.
Text TextChar(int16_t code);
// `n` copies of the byte `code`, or of the first byte of `c`. An empty `c` or a negative `n`
// raises 5.
Text TextRepeat(int16_t n, int16_t code);
Text TextRepeat(int16_t n, const Text& c);
Text TextSpaces(int16_t n);

// A sign character (a space for 0 or more, "-" below) and the decimal digits: 37 gives " 37".
Text NumberToText(int16_t n);

// The number that `s` begins with, 0 when it begins with none. Raises 6 for a value beyond a
// double and 13 for a type suffix that does not fit the number.
double TextToNumber(const Text& s);

// The nearest 16-bit integer, halves to even; 6 when that lies outside -32768 to 32767.
int16_t RoundToInteger(double x);

// The command tail made of the program's arguments as typed: joined with one blank between
// them and cut at 126 bytes, then leading spaces dropped and ended at the first CR or NUL.
// This is the path that is looked up.
Text CommandTailAsTyped(const std::vector<std::string>& arguments);

// The same tail with a-z upper-cased, as the screen shows it.
Text CommandTail(const std::vector<std::string>& arguments);

}  // namespace varnox
