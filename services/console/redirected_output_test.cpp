/*
 * Feeds texts to the redirected console and compares the exact bytes returned and the column kept
 * between calls. The column carries over from one print to the next on the same object, so cases
 * that need a known start use a new object each.
 */
#include "services/console/redirected_output.h"

#include <gtest/gtest.h>

namespace varnox {
namespace {

using namespace std::string_view_literals;

TEST(RedirectedOutput, BannerAndNotices) {
  RedirectedOutput out;
  std::string bytes;
  bytes += out.Print(std::string(27, ' '));
  bytes += out.PrintLine("The Pralund Colorizer v1.00");
  bytes += out.Print(std::string(23, ' '));
  bytes += out.PrintLine(std::string(34, 'c'));
  // The 80 bytes leave column 81 with no line end written. The empty PrintLine still fits there,
  // so it adds a single CR LF and no blank line.
  bytes += out.Print(std::string(80, '\xCD'));
  EXPECT_EQ(out.Column(), 81);
  bytes += out.PrintLine("");
  bytes += out.PrintLine("Reading Config File...");
  EXPECT_EQ(bytes, std::string(27, ' ') + "The Pralund Colorizer v1.00\r\n" + std::string(23, ' ') +
                       std::string(34, 'c') + "\r\n" + std::string(80, '\xCD') +
                       "\r\nReading Config File...\r\n");
}

TEST(RedirectedOutput, FitRuleOnTheOutputColumn) {
  struct Case {
    int column;
    size_t length;
    bool lineEndFirst;
  };
  // The room left is 81 minus the column: from 15 a text of 66 fits and one of 67 does not. Column
  // 1 is exempt from the rule, and from 82 on the room is negative, so even an empty text gets a
  // line end first.
  const Case cases[] = {
      {15, 66, false}, {15, 67, true}, {1, 200, false}, {81, 0, false},
      {81, 1, true},   {82, 0, true},  {90, 0, true},   {50, 31, false},
  };
  for (const Case& c : cases) {
    RedirectedOutput out;
    // This text starts in column 1, so it never breaks, and 89 dots really do lead to column 90.
    out.Print(std::string(static_cast<size_t>(c.column - 1), '.'));
    ASSERT_EQ(out.Column(), c.column);
    const std::string text(c.length, 'x');
    EXPECT_EQ(out.Print(text), (c.lineEndFirst ? "\r\n" : "") + text)
        << c.column << "+" << c.length;
  }
}

TEST(RedirectedOutput, BytesAreWrittenUnchangedExceptLineEnds) {
  // CR and LF each become a full line end, so the pair gives two. The sv suffix keeps the zero
  // byte at the end of the text.
  RedirectedOutput out;
  EXPECT_EQ(out.Print("a\nb\rc\r\nd\x07\x1B[1m\x0C\x0B\x1C\x00"sv),
            "a\r\nb\r\nc\r\n\r\nd\x07\x1B[1m\x0C\x0B\x1C\x00"sv);
}

TEST(RedirectedOutput, OutputColumn) {
  struct Case {
    std::string text;
    int column;
  };
  // A tab leads to (column + 8) / 8 * 8 + 1 in whole numbers: from column 7 that is 9, from column
  // 8 it is 17.
  const Case cases[] = {
      {"abc", 4},           {"abc\n", 1},
      {"abc\r", 1},         {"ab\x0B", 1},
      {"ab\x0C", 1},        {"\t", 9},
      {"abcdefg\t", 17},    {"abcdef\t", 9},
      {"\x07\x1B", 3},      {"\x1C\x1D", 3},
      {"\x08\x0E", 3},  // the neighbours of tab and CR take a column
      {"ab\tc\rde\tf", 10}, {std::string(100, 'z'), 101},
  };
  for (const Case& c : cases) {
    RedirectedOutput out;
    out.Print(c.text);
    EXPECT_EQ(out.Column(), c.column) << c.text;
  }
}

TEST(RedirectedOutput, ARefusal) {
  // After the rule and its empty line: the bell byte goes out on its own, then the empty line
  // and the message.
  RedirectedOutput out;
  out.PrintLine("");
  EXPECT_EQ(out.PrintLine(""), "\r\n");
  EXPECT_EQ(out.PrintLine("Usage: VARNOX <Config File>"), "Usage: VARNOX <Config File>\r\n");
}

}  // namespace
}  // namespace varnox
