#include "services/console/redirected_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_terminal.h"

namespace varnox {
namespace {

using namespace std::string_view_literals;

// A printer on a fake standard output; on demand unless told, so that every write can be seen.
struct Printer {
  explicit Printer(Frames frames = Frames::kOnDemand) : out(terminal, clock, frames) {}
  // Everything written so far, the part of a line that waits included.
  std::string Written() {
    out.Flush();
    return terminal.Output();
  }

  platform::FakeClock clock;
  platform::FakeTerminal terminal;
  RedirectedOutput out;
};

TEST(RedirectedOutput, BannerAndNotices) {
  Printer printer;
  RedirectedOutput& out = printer.out;
  out.Print(std::string(27, ' '));
  out.PrintLine("The Pralund Colorizer v1.00");
  out.Print(std::string(23, ' '));
  out.PrintLine(std::string(34, 'c'));
  out.Print(std::string(80, '\xCD'));
  EXPECT_EQ(out.Column(), 81);
  out.PrintLine("");
  out.PrintLine("Reading Config File...");
  EXPECT_EQ(printer.Written(), std::string(27, ' ') + "The Pralund Colorizer v1.00\r\n" +
                                   std::string(23, ' ') + std::string(34, 'c') + "\r\n" +
                                   std::string(80, '\xCD') + "\r\nReading Config File...\r\n");
}

TEST(RedirectedOutput, FitRuleOnTheOutputColumn) {
  struct Case {
    int column;
    size_t length;
    bool lineEndFirst;
  };
  const Case cases[] = {
      {15, 66, false}, {15, 67, true}, {1, 200, false}, {81, 0, false},
      {81, 1, true},   {82, 0, true},  {90, 0, true},   {50, 31, false},
  };
  for (const Case& c : cases) {
    Printer printer;
    const std::string before(static_cast<size_t>(c.column - 1), '.');
    printer.out.Print(before);
    ASSERT_EQ(printer.out.Column(), c.column);
    const std::string text(c.length, 'x');
    printer.out.Print(text);
    EXPECT_EQ(printer.Written(), before + (c.lineEndFirst ? "\r\n" : "") + text)
        << c.column << "+" << c.length;
  }
}

TEST(RedirectedOutput, BytesAreWrittenUnchangedExceptLineEnds) {
  Printer printer;
  printer.out.Print("a\nb\rc\r\nd\x07\x1B[1m\x0C\x0B\x1C\x00"sv);
  EXPECT_EQ(printer.Written(), "a\r\nb\r\nc\r\n\r\nd\x07\x1B[1m\x0C\x0B\x1C\x00"sv);
}

TEST(RedirectedOutput, OutputColumn) {
  struct Case {
    std::string text;
    int column;
  };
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
    Printer printer;
    printer.out.Print(c.text);
    EXPECT_EQ(printer.out.Column(), c.column) << c.text;
  }
}

TEST(RedirectedOutput, ARefusal) {
  // After the rule and its empty line: the bell byte goes out on its own, then the empty line
  // and the message.
  Printer printer;
  printer.out.PrintLine("");
  printer.out.WriteRaw("\x07");
  printer.out.PrintLine("");
  printer.out.PrintLine("Usage: VARNOX <Config File>");
  EXPECT_EQ(printer.terminal.Writes(),
            (std::vector<std::string>{"\r\n", "\x07", "\r\n", "Usage: VARNOX <Config File>\r\n"}));
}

}  // namespace
}  // namespace varnox
