#include "services/console/redirected_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_terminal.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// A printer on a fake standard output; on demand unless told, so that every write can be seen.
struct Printer {
  explicit Printer(Frames frames = Frames::kOnDemand) : out(terminal, clock, frames) {}
  // Everything written so far, the part of a line that waits included.
  std::string Written() {
    out.Flush();
    return terminal.Output();
  }
  // Advances the clock a millisecond at a time until standard output is where `done` holds,
  // giving the pacer up to ten seconds of the machine's time to get there.
  void WaitForOutput(const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done(terminal.Output()) && std::chrono::steady_clock::now() < deadline) {
      clock.Advance(1ms);
      std::this_thread::sleep_for(1ms);
    }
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

TEST(RedirectedOutput, LinesGoOutInOneWriteEach) {
  Printer printer;
  printer.out.Print("Current Area: ");
  printer.out.PrintLine("Games");
  printer.out.Print(std::string(80, '\xCD'));
  printer.out.PrintLine("");
  EXPECT_EQ(
      printer.terminal.Writes(),
      (std::vector<std::string>{"Current Area: Games\r\n", std::string(80, '\xCD') + "\r\n"}));
}

TEST(RedirectedOutput, RawBytesAreWrittenUnchanged) {
  Printer printer;
  printer.out.WriteRaw("\r\nDisk full\x07\r\n");
  EXPECT_EQ(printer.terminal.Output(), "\r\nDisk full\x07\r\n");
  EXPECT_EQ(printer.out.Column(), 1);  // raw bytes are not printed text
}

// What is written while held waits, unchanged, and goes out in one piece when released or at the
// end; dropped, it never goes out, and neither does anything after it.
TEST(RedirectedOutput, HeldOutputIsReleasedOrDropped) {
  struct Case {
    const char* name;
    std::function<void(RedirectedOutput&)> then;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"released", [](RedirectedOutput& o) { o.Release(); }, {"line\r\n\x07part"}},
      {"released twice",
       [](RedirectedOutput& o) {
         o.Release();
         o.Release();
       },
       {"line\r\n\x07part"}},
      {"held again", [](RedirectedOutput& o) { o.Hold(); }, {"line\r\n\x07part"}},
      {"dropped", [](RedirectedOutput& o) { o.Drop(); }, {}},
      {"dropped, then released",
       [](RedirectedOutput& o) {
         o.Drop();
         o.Release();
       },
       {}},
      {"nothing: released at the end", [](RedirectedOutput&) {}, {"line\r\n\x07part"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printer printer;
    printer.out.Hold();
    printer.out.PrintLine("line");
    printer.out.WriteRaw("\x07");
    printer.out.Print("part");
    printer.out.Flush();
    EXPECT_EQ(printer.terminal.Output(), "");
    c.then(printer.out);
    printer.out.Finish();
    printer.out.PrintLine("after");
    std::vector<std::string> writes = c.writes;
    if (!writes.empty()) writes.push_back("after\r\n");
    EXPECT_EQ(printer.terminal.Writes(), writes);
  }
}

TEST(RedirectedOutput, DroppedWithoutHoldingWritesNothingMore) {
  Printer printer;
  printer.out.PrintLine("before");
  printer.out.Drop();
  printer.out.PrintLine("after");
  printer.out.WriteRaw("\x07");
  printer.out.Finish();
  EXPECT_EQ(printer.terminal.Output(), "before\r\n");
}

// Paced, the lines of a flood go out together, whole lines in each write and no more than a pipe
// takes in one piece (and a line) at a time; the last line reaches the file without another
// call, and the bytes are those of a line per write.
TEST(RedirectedOutput, PacedLinesGoOutTogetherAndWhole) {
  Printer printer(Frames::kPaced);
  std::string expected;
  for (int line = 0; line < 20000; ++line) {
    const std::string name = "area " + std::to_string(line);
    printer.out.Print("Current Area: ");
    printer.out.PrintLine(name);
    expected += "Current Area: " + name + "\r\n";
  }
  printer.WaitForOutput(
      [&](const std::string& output) { return output.size() >= expected.size(); });
  EXPECT_EQ(printer.terminal.Output(), expected);
  const std::vector<std::string> writes = printer.terminal.Writes();
  EXPECT_LT(writes.size(), 2000u);
  // The lines were written from the pacer's thread, which told the host it was the writer.
  const std::vector<std::thread::id> writers = printer.terminal.WriterThreads();
  ASSERT_EQ(writers.size(), 1u);
  EXPECT_NE(writers[0], std::this_thread::get_id());
  for (const std::string& write : writes) {
    ASSERT_TRUE(write.ends_with("\r\n"));
    ASSERT_LT(write.size(), 4096u + 40u);
  }
  printer.out.Finish();
}

// Paced, whatever waits for its frame goes out, in order, before a flush, raw bytes (a bell) and
// the end, with the part of a line that no line end has followed yet.
TEST(RedirectedOutput, PacedWaitingLinesGoOutBeforeFlushRawBytesAndEnd) {
  struct Case {
    const char* name;
    std::function<void(RedirectedOutput&)> then;
    std::string after;
  };
  const Case cases[] = {
      {"flush", [](RedirectedOutput& o) { o.Flush(); }, ""},
      {"bell", [](RedirectedOutput& o) { o.WriteRaw("\x07"); }, "\x07"},
      {"raw bytes", [](RedirectedOutput& o) { o.WriteRaw("raw"); }, "raw"},
      {"end", [](RedirectedOutput& o) { o.Finish(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Printer printer(Frames::kPaced);
    std::string lines;
    for (int line = 0; line < 50; ++line) {
      printer.out.PrintLine("line");
      lines += "line\r\n";
    }
    printer.out.Print("part");
    c.then(printer.out);
    // Right after the call, with no time given to the pacer.
    EXPECT_EQ(printer.terminal.Output(), lines + "part" + c.after);
    printer.out.Finish();
  }
}

}  // namespace
}  // namespace varnox
