/*
 * Checks Text and the functions around it by what comes out: the bytes, the number, or the number
 * of the error raised. The palette conversion runs TextLeft, TextToNumber and RoundToInteger in a
 * row over every text of zero to two bytes, and compares the result with a second statement of the
 * rules in ExpectedOutcome. The other tests use tables and single calls placed at the edges, such
 * as the 255-character window, the 32767-byte limit and the 126-byte command tail. The tests share
 * no state, only the helpers Bytes and Str, so they may run in any order.
 */
#include "services/text/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "tests/support/raises.h"

namespace varnox {
namespace {

// A std::string passed through here keeps its NUL bytes, because the view carries the length; the
// constructor from a plain pointer would stop at the first NUL.
Text Bytes(std::string_view bytes) {
  return Text(bytes);
}
// Copies the bytes, so the result outlives a temporary Text such as the one TextLeft returns.
std::string Str(const Text& t) {
  return std::string(t.Bytes());
}

// --- The configuration's conversion over every text of up to two bytes ---------------------

// What a palette line's first two bytes give, stated from the rules directly: a result, or
// the raised error number.
struct Outcome {
  // Stays 0 when an error is set, on the expected and the actual side alike, so comparing whole
  // Outcomes then compares just the error numbers.
  int value = 0;
  std::optional<uint16_t> error;
  bool operator==(const Outcome&) const = default;
};

// The blanks that the number conversion skips. Trimming is narrower and takes the space alone.
bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigitByte(char c) {
  return c >= '0' && c <= '9';
}

// Works by cases, and their order matters: the NUL cut and the blanks come first, so the later
// cases see two bytes that both count. The argument is taken by value because the cut shortens it.
Outcome ExpectedOutcome(std::string s) {
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  if (s.empty()) return {0, {}};
  if (s.size() == 1) return {IsDigitByte(s[0]) ? s[0] - '0' : 0, {}};
  const char a = s[0];
  const char b = s[1];
  if (IsBlankByte(a) && IsBlankByte(b)) return {0, {}};
  // A blank adds nothing, so " 7" is judged as "7". The recursion ends at once, since a one-byte
  // text is answered above.
  if (IsBlankByte(a)) return ExpectedOutcome(std::string(1, b));
  if (IsBlankByte(b)) return ExpectedOutcome(std::string(1, a));
  if (IsDigitByte(a) && IsDigitByte(b)) return {10 * (a - '0') + (b - '0'), {}};
  // Whatever follows a single digit changes nothing: "7%" is 7, "1E" has an exponent without
  // digits and is 1, and "5." is 5.
  if (IsDigitByte(a)) return {a - '0', {}};
  if (a == '+' && IsDigitByte(b)) return {b - '0', {}};
  if (a == '-' && IsDigitByte(b)) return {-(b - '0'), {}};
  // The fraction is rounded with halves to even: ".5" gives 0 and ".6" gives 1.
  if (a == '.' && IsDigitByte(b)) return {b <= '5' ? 0 : 1, {}};
  // A point or exponent letter makes the number a fractional one even without digits, so an
  // integer suffix does not fit it. A bare sign does not: "-%" falls through to 0.
  if (std::string_view(".EeDd").find(a) != std::string_view::npos && (b == '%' || b == '&')) {
    return {0, 13};
  }
  // "&" with no letter after it starts an octal number, so "&7" is 7 while "&8" has no valid digit
  // and gives 0.
  if (a == '&' && b >= '0' && b <= '7') return {b - '0', {}};
  return {0, {}};
}

// Catches RaisedError alone; an exception of another type escapes and fails the test.
Outcome ActualOutcome(const std::string& s) {
  try {
    return {RoundToInteger(TextToNumber(TextLeft(Bytes(s), 2))), {}};
  } catch (const RaisedError& error) {
    return {0, error.Number()};
  }
}

TEST(PaletteConversion, EveryTextOfUpToTwoBytes) {
  int checked = 0;
  int failures = 0;
  auto check = [&](const std::string& s) {
    ++checked;
    const Outcome expected = ExpectedOutcome(s);
    const Outcome actual = ActualOutcome(s);
    // The count rises on a mismatch only, because && stops early. Past the twentieth, mismatches
    // are still counted for the check at the end but no longer printed.
    if (!(expected == actual) && ++failures <= 20) {
      // In the message -1 stands for a byte that the text does not have, and 0 after the slash for
      // no error.
      ADD_FAILURE() << "bytes " << (s.size() > 0 ? int(static_cast<unsigned char>(s[0])) : -1)
                    << "," << (s.size() > 1 ? int(static_cast<unsigned char>(s[1])) : -1)
                    << ": expected " << expected.value << "/"
                    << (expected.error ? *expected.error : 0) << ", got " << actual.value << "/"
                    << (actual.error ? *actual.error : 0);
    }
  };
  check("");
  // The counters are int because an 8-bit one could never reach 256 and the loop would not end.
  for (int a = 0; a < 256; ++a) {
    check(std::string(1, static_cast<char>(a)));
    // The braces make a string of these two bytes; parentheses would mean a repeat count and a
    // byte.
    for (int b = 0; b < 256; ++b) check(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  // 1 empty text + 256 of one byte + 256 * 256 of two = 65793.
  EXPECT_EQ(checked, 65793);
  EXPECT_EQ(failures, 0);
}

// The cut comes before the conversion: "1.5" becomes "1." and gives 1, where the whole text would
// round to 2.
TEST(PaletteConversion, OnlyTheFirstTwoBytesCount) {
  EXPECT_EQ(RoundToInteger(TextToNumber(TextLeft("14 frame colour", 2))), 14);
  EXPECT_EQ(RoundToInteger(TextToNumber(TextLeft("1.5", 2))), 1);
  EXPECT_EQ(RoundToInteger(TextToNumber(TextLeft("123", 2))), 12);
}

// --- TextToNumber on longer texts ------------------------------------------------------------

struct NumberCase {
  std::string text;
  double value;
};

// Blanks are skipped inside a number too, so "1 E 2" is 100. Reading stops at the first byte that
// cannot continue the number, which leaves 1 for "1+5". An exponent too small gives 0 rather than
// an error, and so does a huge exponent on a zero.
TEST(TextToNumber, DecimalForms) {
  const NumberCase cases[] = {
      {"1 2 3", 123},
      {" \t\n42", 42},
      {"\r7", 7},
      {"1\r\n2", 12},
      {"- 5", -5},
      {"+5", 5},
      {"1-5", 1},
      {"1+5", 1},
      {"--5", 0},
      {"1.5.3", 1.5},
      {"12.25abc", 12.25},
      {"1E", 1},
      {"1E2", 100},
      {"1e+2", 100},
      {"1D-2", 0.01},
      {"2.5E", 2.5},
      {"1E-", 1},
      {"1 E 2", 100},
      {"1E2E3", 100},
      {"1E2.5", 100},
      {"1E2-3", 100},
      {"E5", 0},
      {".", 0},
      {"1.5!", 1.5},
      {"7#", 7},
      {"%", 0},
      {"-%", 0},
      {"+&", 0},
      {"32767%", 32767},
      {"-32768%", -32768},
      {"2147483647&", 2147483647},
      {"1E-400", 0},
      {"abc", 0},
      {"", 0},
      {"x1", 0},
      {std::string("5\0"
                   "9",
                   3),
       5},
      {std::string("\0"
                   "9",
                   2),
       0},
      {"0E99999", 0},
      {"1 %", 1},
  };
  for (const NumberCase& c : cases) {
    EXPECT_DOUBLE_EQ(TextToNumber(Bytes(c.text)), c.value) << '"' << c.text << '"';
  }
}

// A value that fits 16 bits is read as a signed 16-bit number, and a longer one as signed 32-bit:
// &H8000 is 32768 - 65536 = -32768, but &H10000 is 65536. Unlike in the decimal form, a blank
// after the prefix ends the number, so "&H 1" is 0.
TEST(TextToNumber, BaseForms) {
  const NumberCase cases[] = {
      {"&HFFFF", -1},    {"&H10000", 65536}, {"&H-1", -1},
      {"&hff", 255},     {"&O17", 15},       {"&o17", 15},
      {"&17", 15},       {"&8", 0},          {"&H", 0},
      {"&", 0},          {"&-", 0},          {"&H8000", -32768},
      {"&H7FFF", 32767}, {"&HFFFFFFFF", -1}, {"&H80000000", -2147483648.0},
      {"  &H10", 16},    {"&H 1", 0},        {"&H1G", 1},
      {"&789", 7},
  };
  for (const NumberCase& c : cases) {
    EXPECT_DOUBLE_EQ(TextToNumber(Bytes(c.text)), c.value) << '"' << c.text << '"';
  }
}

// The value is read before its suffix is looked at, so an overflow wins over a suffix.
TEST(TextToNumber, SuffixAndRangeErrors) {
  // A point or an exponent rules out an integer suffix whatever the value: "1E2%" raises 13
  // although 100 would fit. Without them the range decides, so "32767%" passes and "40000%" does
  // not.
  const std::pair<std::string, uint16_t> cases[] = {
      {".%", 13},      {"E&", 13},   {"1.5%", 13},        {"1E2%", 13},   {"40000%", 13},
      {"-32769%", 13}, {"1.5&", 13}, {"3000000000&", 13}, {"1 .5 %", 13}, {"1E400", 6},
      {"-1E400", 6},   {"9D999", 6}, {"&H100000000", 6},  {"1E400%", 6},  {"9D999&", 6},
  };
  for (const auto& c : cases) EXPECT_RAISES(c.second, TextToNumber(Bytes(c.first))) << c.first;
}

TEST(TextToNumber, OnlyTheFirst255CharactersAreRead) {
  // Digits: the 256th is not read.
  EXPECT_DOUBLE_EQ(TextToNumber(Bytes("1" + std::string(254, '0') + "9")), 1e254);
  // Inner blanks count toward the window.
  EXPECT_DOUBLE_EQ(TextToNumber(Bytes("1" + std::string(254, ' ') + "2")), 1);
  // Leading blanks do not.
  EXPECT_DOUBLE_EQ(TextToNumber(Bytes(std::string(300, ' ') + "12")), 12);
  // A suffix as the 256th character is never examined; as the 255th it is.
  EXPECT_DOUBLE_EQ(TextToNumber(Bytes("1.5" + std::string(252, ' ') + "%")), 1.5);
  // 3 + 251 = 254 characters stand before the suffix, which makes it the 255th.
  EXPECT_RAISES(13, TextToNumber(Bytes("1.5" + std::string(251, ' ') + "%")));
  // The base form's window starts after its prefix.
  EXPECT_DOUBLE_EQ(TextToNumber(Bytes("&H" + std::string(254, '0') + "1F")), 1);
}

// The range applies to the rounded value. 32767.5 goes to the even 32768 and raises 6, while
// -32768.5 goes to -32768 and still fits.
TEST(RoundToInteger, HalvesToEvenAndRange) {
  const std::pair<double, int> cases[] = {
      {0.5, 0},   {1.5, 2},  {2.5, 2},         {-0.5, 0},          {-2.5, -2},
      {-1.5, -2}, {0.49, 0}, {32767.4, 32767}, {-32768.5, -32768}, {-0.0, 0},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(RoundToInteger(x), expected) << x;
  for (double x : {32767.5, -32768.6, 1e300, -1e300, double(INFINITY)}) {
    EXPECT_RAISES(6, RoundToInteger(x)) << x;
  }
}

// --- Slicing, searching, trimming --------------------------------------------------------------

TEST(TextSlicing, Boundaries) {
  const Text abc = "abc";
  EXPECT_EQ(Str(TextLeft(abc, 0)), "");
  EXPECT_EQ(Str(TextLeft(abc, 2)), "ab");
  EXPECT_EQ(Str(TextLeft(abc, 32767)), "abc");
  EXPECT_EQ(Str(TextRight(abc, 2)), "bc");
  EXPECT_EQ(Str(TextRight(abc, 5)), "abc");
  EXPECT_EQ(Str(TextRight(abc, 0)), "");
  // A start past the end is no error and gives an empty text, whether by one byte as here or by
  // far, as with 57 in ten bytes below.
  EXPECT_EQ(Str(TextMid(abc, 4)), "");
  EXPECT_EQ(Str(TextMid(abc, 3, 32767)), "c");
  EXPECT_EQ(Str(TextMid(abc, 2)), "bc");
  EXPECT_EQ(Str(TextMid(abc, 1, 2)), Str(TextLeft(abc, 2)));
  EXPECT_EQ(Str(TextMid(abc, 2, 0)), "");
  const Text ten = "0123456789";
  EXPECT_EQ(Str(TextMid(ten, 57, 32767)), "");
  EXPECT_EQ(Str(TextLeft(ten, 18)), "0123456789");
  // 29 bytes of 0xC4 never equal 30 of them.
  const Text line = Bytes("ab" + std::string(29, '\xC4'));
  EXPECT_EQ(TextMid(line, 3, 30).Length(), 29);
  EXPECT_FALSE(TextMid(line, 3, 30) == TextRepeat(30, 0xC4));
}

// Arguments are checked even where the result would be empty anyway: a negative count raises with
// a start past the end, and an empty byte source raises for zero copies.
TEST(TextSlicing, BadArgumentsRaise5) {
  const Text abc = "abc";
  EXPECT_RAISES(5, TextLeft(abc, -1));
  EXPECT_RAISES(5, TextRight(abc, -1));
  EXPECT_RAISES(5, TextMid(abc, 3, -3));
  EXPECT_RAISES(5, TextMid(Text(), 3, -3));
  EXPECT_RAISES(5, TextMid(abc, 0, 0));
  EXPECT_RAISES(5, TextMid(abc, 0));
  EXPECT_RAISES(5, TextMid(abc, -5, 2));
  EXPECT_RAISES(5, TextFind(0, abc, "a"));
  EXPECT_RAISES(5, TextChar(256));
  EXPECT_RAISES(5, TextChar(-1));
  EXPECT_RAISES(5, TextRepeat(-1, 0xC4));
  EXPECT_RAISES(5, TextRepeat(3, Text()));
  EXPECT_RAISES(5, TextRepeat(0, Text()));
  EXPECT_RAISES(5, TextSpaces(-1));
}

// A view must be the copy's bytes, or raise what the copy raises, for every argument.
TEST(TextSlicing, ViewsAgreeWithCopies) {
  using testing::RaisedNumber;
  const Text texts[] = {Text(), "abc", Bytes("  \xB3 x  ")};
  // Both ends of the 16-bit range, the values around 0, and the last byte of "abc" (3) and the
  // place after it (4).
  const int16_t arguments[] = {-32768, -1, 0, 1, 2, 3, 4, 9, 32767};
  for (const Text& s : texts) {
    for (int16_t a : arguments) {
      SCOPED_TRACE(Str(s) + " / " + std::to_string(a));
      // A slice that raises assigns nothing, so both strings keep the last pair, which compared
      // equal, and the comparison after it still holds.
      std::string copy;
      std::string view;
      EXPECT_EQ(RaisedNumber([&] { copy = Str(TextLeft(s, a)); }),
                RaisedNumber([&] { view = std::string(TextLeftView(s, a)); }));
      EXPECT_EQ(copy, view);
      EXPECT_EQ(RaisedNumber([&] { copy = Str(TextRight(s, a)); }),
                RaisedNumber([&] { view = std::string(TextRightView(s, a)); }));
      EXPECT_EQ(copy, view);
      for (int16_t n : arguments) {
        EXPECT_EQ(RaisedNumber([&] { copy = Str(TextMid(s, a, n)); }),
                  RaisedNumber([&] { view = std::string(TextMidView(s, a, n)); }))
            << n;
        EXPECT_EQ(copy, view) << n;
      }
    }
    EXPECT_EQ(Str(TextTrimRight(s)), std::string(TextTrimRightView(s)));
  }
}

// Positions count from the start of the whole text, not from where the search began: "abc" sought
// from 2 in "abcabc" is at 4. An empty pattern is found at the start position itself as long as
// that lies within the text.
TEST(TextFind, Cases) {
  EXPECT_EQ(TextFind(3, "ab", "b"), 0);
  EXPECT_EQ(TextFind(1, Text(), Text()), 0);
  EXPECT_EQ(TextFind(1, Text(), "a"), 0);
  EXPECT_EQ(TextFind(2, "abc", Text()), 2);
  EXPECT_EQ(TextFind(3, "abc", Text()), 3);
  EXPECT_EQ(TextFind(4, "abc", Text()), 0);
  EXPECT_EQ(TextFind(1, "abcabc", "abc"), 1);
  EXPECT_EQ(TextFind(2, "abcabc", "abc"), 4);
  EXPECT_EQ(TextFind(5, "abcabc", "abc"), 0);
  EXPECT_EQ(TextFind(3, Bytes("\xB3 AREA \xB3 Name \xB3"), "\xB3"), 8);
  EXPECT_EQ(TextFind(1, "aBc", "b"), 0);
}

TEST(TextTrim, OnlySpaces) {
  EXPECT_EQ(Str(TextTrimLeft("  a b  ")), "a b  ");
  EXPECT_EQ(Str(TextTrimRight("  a b  ")), "  a b");
  EXPECT_EQ(Str(TextTrimLeft("\ta")), "\ta");
  EXPECT_EQ(Str(TextTrimRight("a\t")), "a\t");
  EXPECT_EQ(Str(TextTrimRight(Bytes("a\xFF"))), "a\xFF");
  EXPECT_EQ(Str(TextTrimRight("    ")), "");
  EXPECT_EQ(Str(TextTrimLeft(Text())), "");
  // Taking the last byte of a blank line must give an empty text, not an error.
  EXPECT_EQ(Str(TextRight(TextTrimRight("   "), 1)), "");
  EXPECT_EQ(Str(TextRight(TextTrimRight(Text()), 1)), "");
}

// --- Building texts ----------------------------------------------------------------------------

TEST(TextBuilding, RepeatCharAndSpaces) {
  EXPECT_EQ(Str(TextRepeat(3, 0xC4)), "\xC4\xC4\xC4");
  EXPECT_EQ(Str(TextRepeat(2, "-x")), "--");
  EXPECT_EQ(Str(TextRepeat(0, 0xCD)), "");
  EXPECT_EQ(TextRepeat(80, 0xCD).Length(), 80);
  EXPECT_EQ(Str(TextSpaces(27)), std::string(27, ' '));
  EXPECT_EQ(Str(TextSpaces(0)), "");
  // The expected string is built by count, since a literal holding just a NUL would be read as
  // empty.
  EXPECT_EQ(Str(TextChar(0)), std::string(1, '\0'));
  EXPECT_EQ(Str(TextChar(255)), "\xFF");
}

// 16384 + 16383 is exactly the limit of 32767, and 16384 + 16384 passes it by one.
TEST(TextBuilding, JoiningStopsAt32767Bytes) {
  const Text half = TextRepeat(16384, 'a');
  const Text rest = TextRepeat(16383, 'b');
  EXPECT_EQ((half + rest).Length(), 32767);
  EXPECT_RAISES(5, half + half);
  Text grown = half;
  EXPECT_RAISES(5, grown += half);
  EXPECT_EQ(grown.Length(), 16384) << "a failed join leaves its argument unchanged";
  Text appended = half;
  EXPECT_RAISES(5, appended.Append(half.Bytes()));
  EXPECT_EQ(appended.Length(), 16384) << "a failed append leaves the text unchanged";
  EXPECT_EQ(appended.Append(rest.Bytes()).Length(), 32767);
  appended.Clear();
  EXPECT_TRUE(appended.Empty());
  EXPECT_RAISES(5, Text(std::string(32768, 'x')));
  EXPECT_NO_RAISE(Text(std::string(32767, 'x')));
}

TEST(TextBuilding, EqualityIsExact) {
  EXPECT_TRUE(Text("abc") == Text("abc"));
  EXPECT_FALSE(Text("abc") == Text("abc "));
  EXPECT_FALSE(Text("abc") == Text("ABC"));
  EXPECT_TRUE(Text() == Text(""));
}

// -32768 is the edge case: its positive counterpart does not fit 16 bits.
TEST(NumberToText, SignAndDigits) {
  EXPECT_EQ(Str(NumberToText(0)), " 0");
  EXPECT_EQ(Str(NumberToText(37)), " 37");
  EXPECT_EQ(Str(NumberToText(-5)), "-5");
  EXPECT_EQ(Str(NumberToText(-32768)), "-32768");
  EXPECT_EQ(Str(NumberToText(32767)), " 32767");
  // Trimming on the left removes the blank that stands for the sign and leaves bare digits.
  EXPECT_EQ(Str(TextTrimLeft(NumberToText(62))), "62");
}

// --- The command tail --------------------------------------------------------------------------

TEST(CommandTail, JoinedArgumentsFolded) {
  using Args = std::vector<std::string>;
  // The first argument is the program's own name and is left out. The joining blank counts toward
  // the cut: 125 letters and one blank make 126, so the "b" is lost. Bytes above 7F are not
  // folded.
  const std::pair<Args, std::string> cases[] = {
      {{"varnox"}, ""},
      {{"varnox", " cfg.txt"}, "CFG.TXT"},
      {{"varnox", "   my.cfg  "}, "MY.CFG  "},
      {{"varnox", "\tabc"}, "\tABC"},
      {{"varnox", "   "}, ""},
      {{"varnox", "a.cfg", "extra"}, "A.CFG EXTRA"},
      {{"varnox", "", "x"}, "X"},
      {{"varnox", "ab\rcd"}, "AB"},
      {{"varnox", "\x84l\xE9"}, "\x84L\xE9"},
      {{"varnox", std::string(200, 'a')}, std::string(126, 'A')},
      {{"varnox", std::string(125, 'a'), "b"}, std::string(125, 'A') + " "},
  };
  for (const auto& [args, expected] : cases) {
    // The first case has no args[1] to print.
    EXPECT_EQ(Str(CommandTail(args)), expected) << (args.size() > 1 ? args[1] : "");
  }
}

TEST(CommandTail, AsTypedKeepsTheCase) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(Str(CommandTailAsTyped(Args{"varnox", "  My.cfg", "x"})), "My.cfg x");
  EXPECT_EQ(Str(CommandTailAsTyped(Args{"varnox", "ab\rcd"})), "ab");
  EXPECT_EQ(Str(CommandTailAsTyped(Args{"varnox", std::string(200, 'a')})), std::string(126, 'a'));
}

}  // namespace
}  // namespace varnox
