#include "services/console/text_console.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/fake/fake_console_host.h"
#include "services/console/console_sound.h"
#include "tests/support/ansi.h"
#include "tests/support/raises.h"
#include "tests/support/vterm_screen.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;
using platform::FakeSound;
using testing::CursorTo;
using testing::kCancel;
using testing::kClearScreen;
using testing::kReset;
using testing::kShowCursor;
using testing::Sgr;

constexpr char kTitle[] = "The Pralund Colorizer v1.00";
constexpr char kCredit[] = "Colours for box-drawn file lists!!";
static_assert(sizeof(kCredit) == 35);

class TextConsoleTest : public ::testing::Test {
 protected:
  void Start(bool redirected = false) {
    host.terminal.SetStandardOutputIsTerminal(!redirected);
    console.ConsoleStart();
  }

  void Banner() {
    console.ConsoleClear();
    console.ConsoleSetColor(13, 0);
    console.ConsolePrint(TextSpaces(27));
    console.ConsolePrintLine(kTitle);
    console.ConsoleSetColor(10, 0);
    console.ConsolePrint(TextSpaces(23));
    console.ConsolePrintLine(kCredit);
    console.ConsoleSetColor(8, 0);
    console.ConsolePrint(TextRepeat(80, 0xCD));
    console.ConsolePrintLine("");
  }

  std::chrono::nanoseconds Elapsed() { return host.clock.Now() - startTime; }

  platform::FakeConsoleHost host;
  TextConsole console{host.terminal, host.keyboard, host.clock, host.sound,
                      TextConsole::Frames::kOnDemand};
  const std::chrono::nanoseconds startTime = host.clock.Now();
};

TEST_F(TextConsoleTest, StartChoosesConsoleModeForATerminal) {
  Start();
  EXPECT_FALSE(console.Redirected());
  EXPECT_TRUE(host.terminal.InSession());
  EXPECT_TRUE(host.terminal.WatchingResize());
  EXPECT_TRUE(host.keyboard.Watching());
  EXPECT_TRUE(host.keyboard.WholeRun());
  console.ConsoleFinish();
  EXPECT_FALSE(host.terminal.InSession());
  EXPECT_FALSE(host.keyboard.Watching());
}

TEST_F(TextConsoleTest, StartChoosesRedirectedModeForAFileOrPipe) {
  Start(/*redirected=*/true);
  EXPECT_TRUE(console.Redirected());
  EXPECT_TRUE(host.terminal.InSession());
  EXPECT_FALSE(host.terminal.WatchingResize());
  EXPECT_TRUE(host.keyboard.Watching());
  EXPECT_FALSE(host.keyboard.WholeRun());
}

TEST_F(TextConsoleTest, TheTerminalIsUntouchedUntilTheFirstDrawing) {
  Start();
  console.ConsoleSetColor(12, 0);
  console.ConsoleSetView(7, 25);
  console.ConsolePrint("");
  console.ConsoleWait(1);
  console.ConsoleFinish();
  EXPECT_EQ(host.terminal.Output(), "");
}

TEST_F(TextConsoleTest, TheBannerReachesTheTerminalAsTheModelHasIt) {
  if (!testing::VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  Start();
  Banner();
  console.ConsolePrintLine("Reading Config File...");
  console.ConsoleSetView(7, 25);
  EXPECT_EQ(host.terminal.Output(), "");  // frames only on demand in this fixture
  console.FlushScreen();
  testing::VTermScreen shown(25, 80);
  shown.Feed(host.terminal.Output());
  EXPECT_EQ(shown.RowText(1), std::string(27, ' ') + kTitle);
  EXPECT_EQ(shown.Cell(1, 28).foreground, 13);  // bright magenta
  EXPECT_EQ(shown.RowText(2), std::string(23, ' ') + kCredit);
  EXPECT_EQ(shown.Cell(3, 80).glyph, U'═');
  EXPECT_EQ(shown.Cell(3, 80).foreground, 8);
  EXPECT_EQ(shown.RowText(4), "Reading Config File...");
  EXPECT_EQ(shown.RowText(5), "");
  EXPECT_FALSE(shown.CursorVisible());

  console.ConsoleFinish();
  testing::VTermScreen after(25, 80);
  after.Feed(host.terminal.Output());
  EXPECT_TRUE(after.CursorVisible());
  EXPECT_EQ(after.CursorRow(), 7);
  EXPECT_EQ(after.CursorColumn(), 1);
  EXPECT_EQ(after.RowText(4), "Reading Config File...");
}

TEST_F(TextConsoleTest, ABellInATextRingsAfterTheBytesBeforeItAreShown) {
  Start();
  console.ConsoleClear();
  console.ConsolePrint(
      "before\x07"
      "after");
  const std::vector<std::string> writes = host.terminal.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[0].find("before"), std::string::npos);
  EXPECT_EQ(writes[1], "\x07");
  EXPECT_EQ(console.Screen().CursorColumn(), 12);
  console.FlushScreen();
  EXPECT_NE(host.terminal.Output().find("after"), std::string::npos);
}

TEST_F(TextConsoleTest, BeepWaitsForTheToneAndBringsTheScreenUpToDateFirst) {
  Start();
  console.ConsoleClear();
  console.ConsoleTone(300, 1);
  EXPECT_EQ(Elapsed(), 0ns);  // the tone plays on its own
  console.ConsolePrintLine("Error #62 Has Occured!");
  console.ConsoleBeep();
  EXPECT_EQ(Elapsed(), SoundPeriods(33));
  const std::vector<std::string> writes = host.terminal.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[0].find("Error #62"), std::string::npos);
  EXPECT_EQ(writes[1], "\x07");
  EXPECT_EQ(host.sound.Events(),
            (std::vector<FakeSound::Event>{{startTime, 3977, SoundPeriods(33)}}));
}

TEST_F(TextConsoleTest, WaitsShowTheScreenFirst) {
  Start();
  console.ConsoleClear();
  console.ConsolePrint("Usage: VARNOX <Config File>");
  console.ConsoleWait(4);
  EXPECT_NE(host.terminal.Output().find("Usage"), std::string::npos);
}

TEST_F(TextConsoleTest, AKeyDuringTheWaitEndsItAndStaysUnread) {
  Start();
  host.keyboard.PressKeyNow();  // typed before the wait: does not count
  host.keyboard.PressKeyAfter(2s);
  console.ConsoleWait(4);
  EXPECT_EQ(Elapsed(), 2s);
  EXPECT_EQ(host.keyboard.KeysWaiting(), 2);
}

TEST_F(TextConsoleTest, RedirectedOutputBytes) {
  Start(/*redirected=*/true);
  Banner();
  console.ConsoleSetView(7, 25);
  console.ConsoleSetView(0, 99);  // no effect, not even its check
  console.ConsoleSetColor(10, 0);
  console.ConsoleBeep();
  console.ConsolePrintLine("");
  console.ConsolePrintLine("Usage: VARNOX <Config File>");
  console.ConsoleWait(4);
  console.ConsoleFinish();
  EXPECT_EQ(host.terminal.Output(), std::string(27, ' ') + kTitle + "\r\n" + std::string(23, ' ') +
                                        kCredit + "\r\n" + std::string(80, '\xCD') + "\r\n" +
                                        "\x07\r\nUsage: VARNOX <Config File>\r\n");
  EXPECT_RAISES(5, console.ConsoleSetColor(32, 0));
}

TEST_F(TextConsoleTest, RedirectedPrintsKeepTheirBellAndEscapeBytes) {
  Start(/*redirected=*/true);
  console.ConsolePrint("a\x07\x1B[0m\x0C");
  console.ConsoleFinish();
  EXPECT_EQ(host.terminal.Output(), "a\x07\x1B[0m\x0C");
}

TEST_F(TextConsoleTest, RedirectedLinesGoOutInOneWriteEach) {
  Start(/*redirected=*/true);
  console.ConsoleSetColor(9, 0);
  console.ConsolePrint("Current Area: ");
  console.ConsoleSetColor(11, 0);
  console.ConsolePrintLine("Games");
  console.ConsolePrint(TextRepeat(80, 0xCD));
  console.ConsolePrintLine("");
  EXPECT_EQ(host.terminal.Writes(), (std::vector<std::string>{"Current Area: Games\r\n",
                                                              std::string(80, '\xCD') + "\r\n"}));
}

// What a print leaves without a line end goes out before anything that must not find it
// unwritten: the bell, a wait, raw bytes and the end.
TEST_F(TextConsoleTest, RedirectedPartOfALineGoesOutBeforeBellWaitRawBytesAndEnd) {
  struct Case {
    const char* name;
    std::function<void(TextConsole&)> then;
    std::vector<std::string> writes;
  };
  const Case cases[] = {
      {"bell", [](TextConsole& c) { c.ConsoleBeep(); }, {"part", "\x07"}},
      {"wait", [](TextConsole& c) { c.ConsoleWait(1); }, {"part"}},
      {"raw bytes", [](TextConsole& c) { c.ConsoleWriteRaw("raw"); }, {"part", "raw"}},
      {"pause", [](TextConsole& c) { c.ConsolePause(1ms); }, {"part"}},
      {"end", [](TextConsole& c) { c.ConsoleFinish(); }, {"part"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FakeConsoleHost redirected;
    redirected.terminal.SetStandardOutputIsTerminal(false);
    TextConsole quiet(redirected.terminal, redirected.keyboard, redirected.clock, redirected.sound,
                      TextConsole::Frames::kOnDemand);
    quiet.ConsoleStart();
    quiet.ConsolePrint("part");
    EXPECT_EQ(redirected.terminal.Output(), "");
    c.then(quiet);
    EXPECT_EQ(redirected.terminal.Writes(), c.writes);
  }
}

TEST_F(TextConsoleTest, FailedWritesAreDropped) {
  for (bool redirected : {false, true}) {
    platform::FakeConsoleHost failing;
    failing.terminal.SetStandardOutputIsTerminal(!redirected);
    failing.terminal.SetFailWrites(true);
    TextConsole quiet(failing.terminal, failing.keyboard, failing.clock, failing.sound,
                      TextConsole::Frames::kOnDemand);
    quiet.ConsoleStart();
    quiet.ConsoleClear();
    EXPECT_NO_RAISE(quiet.ConsolePrintLine("lost"));
    EXPECT_NO_RAISE(quiet.ConsoleBeep());
    EXPECT_NO_RAISE(quiet.ConsoleWriteRaw("lost too"));
    quiet.ConsoleFinish();
  }
}

TEST_F(TextConsoleTest, BadArgumentsRaiseFiveAndChangeNothing) {
  Start();
  console.ConsoleSetColor(14, 0);
  console.ConsoleSetView(7, 25);
  EXPECT_RAISES(5, console.ConsoleSetColor(-1, 0));
  EXPECT_RAISES(5, console.ConsoleSetColor(0, 16));
  EXPECT_RAISES(5, console.ConsoleSetView(0, 10));
  EXPECT_RAISES(5, console.ConsoleSetView(10, 26));
  EXPECT_RAISES(5, console.ConsoleSetView(11, 10));
  const ScreenModel screen = console.Screen();
  EXPECT_EQ(screen.ForegroundColor(), 14);
  EXPECT_EQ(screen.RegionTop(), 7);
  EXPECT_EQ(screen.RegionBottom(), 25);
}

TEST_F(TextConsoleTest, RawBytesLandOnTheScreenAndShowAtOnce) {
  Start();
  Banner();
  console.ConsoleSetView(7, 25);
  console.ConsoleSetColor(12, 0);
  console.FlushScreen();
  const size_t before = host.terminal.Output().size();
  console.ConsoleWriteRaw(
      "\r\nDisk full in line No line number in module VARNOX   at address "
      "1234:0005\r\n\x07");
  const std::vector<std::string> writes = host.terminal.Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_NE(writes[writes.size() - 2].find("Disk full"), std::string::npos);
  EXPECT_EQ(writes.back(), "\x07");
  EXPECT_GT(host.terminal.Output().size(), before);
  const ScreenModel screen = console.Screen();
  EXPECT_EQ(screen.At(8, 1), (ScreenCell{'D', 0x07}));
  EXPECT_EQ(screen.CursorRow(), 9);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(TextConsoleTest, RawBytesRedirectedAreWrittenUnchanged) {
  Start(/*redirected=*/true);
  console.ConsoleWriteRaw("\r\nDisk full\x07\r\n");
  EXPECT_EQ(host.terminal.Output(), "\r\nDisk full\x07\r\n");
}

TEST_F(TextConsoleTest, KeyPromptSteps) {
  Start();
  host.terminal.SetStandardInputIsTerminal(false);
  EXPECT_FALSE(console.StandardStreamsAreTerminals());
  host.terminal.SetStandardInputIsTerminal(true);
  EXPECT_TRUE(console.StandardStreamsAreTerminals());
  console.ConsoleWriteRaw("\r\nHit any key to return to system");
  console.ConsolePause(500ms);
  EXPECT_EQ(Elapsed(), 500ms);
  console.ConsoleDiscardKeys();
  console.ConsoleReadKey();
  EXPECT_EQ(host.keyboard.Discards(), 1);
  EXPECT_EQ(host.keyboard.KeysRead(), 1);
}

TEST_F(TextConsoleTest, FinishSilencesATone) {
  Start();
  console.ConsoleTone(300, 10);
  host.clock.Advance(100ms);
  console.ConsoleFinish();
  ASSERT_EQ(host.sound.Events().size(), 2u);
  EXPECT_EQ(host.sound.Events()[1].divisor, 0);
  console.ConsoleFinish();  // only once
  EXPECT_EQ(host.sound.Events().size(), 2u);
}

TEST_F(TextConsoleTest, AResizedTerminalIsRedrawnWhole) {
  Start();
  Banner();
  console.FlushScreen();
  const size_t before = host.terminal.Writes().size();
  host.terminal.Resize({30, 100});
  console.FlushScreen();
  const std::vector<std::string> writes = host.terminal.Writes();
  ASSERT_EQ(writes.size(), before + 1);
  EXPECT_NE(writes.back().find(kClearScreen), std::string::npos);
  EXPECT_NE(writes.back().find("The Pralund"), std::string::npos);
}

// Back from a stop, the shell had the terminal: key mode, the hidden cursor and the whole
// screen are put back at the next frame, even with nothing changed in the model.
TEST_F(TextConsoleTest, AResumedRunTakesTheTerminalBack) {
  if (!testing::VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  Start();
  Banner();
  console.FlushScreen();
  testing::VTermScreen screen(25, 80);
  screen.Feed(host.terminal.Output());
  screen.Feed(kShowCursor + "\r\n[1]+  Stopped\r\n$ fg\r\n");
  const size_t before = host.terminal.Writes().size();
  host.terminal.Resume();
  console.FlushScreen();
  EXPECT_EQ(host.keyboard.Resumes(), 1);
  ASSERT_EQ(host.terminal.Writes().size(), before + 1);
  screen.Feed(host.terminal.Writes().back());
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(screen.RowText(1), std::string(27, ' ') + kTitle);
  EXPECT_EQ(screen.RowText(2), std::string(23, ' ') + kCredit);
  for (int row = 4; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), "") << row;
  console.FlushScreen();
  EXPECT_EQ(host.terminal.Writes().size(), before + 1);  // once
  EXPECT_EQ(host.keyboard.Resumes(), 1);
}

TEST_F(TextConsoleTest, ARedirectedRunWritesNothingWhenResumed) {
  Start(/*redirected=*/true);
  Banner();
  const std::string before = host.terminal.Output();
  host.terminal.Resume();
  console.FlushScreen();
  console.ConsoleWait(1);
  EXPECT_EQ(host.terminal.Output(), before);
  EXPECT_EQ(host.keyboard.Resumes(), 0);
}

TEST_F(TextConsoleTest, TheEmergencyRestoreFollowsTheCursor) {
  Start();
  Banner();
  console.FlushScreen();
  EXPECT_EQ(host.terminal.EmergencyRestore(), kCancel + Sgr(kReset) + CursorTo(4) + kShowCursor);
  console.ConsolePrint("Reading");
  console.FlushScreen();
  EXPECT_EQ(host.terminal.EmergencyRestore(), kCancel + Sgr(kReset) + CursorTo(5) + kShowCursor);
  console.ConsoleFinish();
  EXPECT_EQ(host.terminal.EmergencyRestore(), "");
}

// A console paced as the program's is, by the pacer's own thread, on the fake host: the pacer
// keeps the host's time, which moves only while WaitForOutput lets it.
struct PacedConsole {
  explicit PacedConsole(bool redirected) {
    host.terminal.SetStandardOutputIsTerminal(!redirected);
    console.ConsoleStart();
  }
  // Advances the host's clock a millisecond at a time until the terminal is where `done` holds,
  // giving the pacer up to ten seconds of the machine's time to get there.
  void WaitForOutput(const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done(host.terminal.Output()) && std::chrono::steady_clock::now() < deadline) {
      host.clock.Advance(1ms);
      std::this_thread::sleep_for(1ms);
    }
  }

  platform::FakeConsoleHost host;
  TextConsole console{host.terminal, host.keyboard, host.clock, host.sound};
};

TEST(TextConsolePaced, AChangeReachesTheTerminalWithoutAnotherCall) {
  PacedConsole paced(/*redirected=*/false);
  platform::FakeTerminal& terminal = paced.host.terminal;
  TextConsole& console = paced.console;
  console.ConsoleClear();
  for (int line = 0; line < 20000; ++line) console.ConsolePrintLine("Current Area: flood");
  console.ConsolePrint("Current Area: last one");
  paced.WaitForOutput(
      [](const std::string& output) { return output.find("last one") != std::string::npos; });
  EXPECT_NE(terminal.Output().find("last one"), std::string::npos);
  // Far fewer frames than lines: the pacer coalesces.
  EXPECT_LT(terminal.Writes().size(), 2000u);
  console.ConsoleFinish();
}

// Redirected, the lines of a flood go out together, whole lines in each write and no more than
// a pipe takes in one piece (and a line) at a time; the last line reaches the file without
// another call, and the bytes are those of a line per write.
TEST(TextConsolePaced, RedirectedLinesGoOutTogetherAndWhole) {
  PacedConsole paced(/*redirected=*/true);
  platform::FakeTerminal& terminal = paced.host.terminal;
  TextConsole& console = paced.console;
  std::string expected;
  for (int line = 0; line < 20000; ++line) {
    const std::string name = "area " + std::to_string(line);
    console.ConsolePrint("Current Area: ");
    console.ConsolePrintLine(Text(name));
    expected += "Current Area: " + name + "\r\n";
  }
  paced.WaitForOutput([&](const std::string& output) { return output.size() >= expected.size(); });
  EXPECT_EQ(terminal.Output(), expected);
  const std::vector<std::string> writes = terminal.Writes();
  EXPECT_LT(writes.size(), 2000u);
  // The lines were written from the pacer's thread, which told the host it was the writer.
  const std::vector<std::thread::id> writers = terminal.WriterThreads();
  ASSERT_EQ(writers.size(), 1u);
  EXPECT_NE(writers[0], std::this_thread::get_id());
  for (const std::string& write : writes) {
    ASSERT_TRUE(write.ends_with("\r\n"));
    ASSERT_LT(write.size(), 4096u + 40u);
  }
  console.ConsoleFinish();
}

// Whatever waits for its frame goes out, in order, before a bell, a wait, raw bytes and the
// end, with the part of a line that no line end has followed yet.
TEST(TextConsolePaced, RedirectedWaitingLinesGoOutBeforeBellWaitRawBytesAndEnd) {
  struct Case {
    const char* name;
    std::function<void(TextConsole&)> then;
    std::string after;
  };
  const Case cases[] = {
      {"bell", [](TextConsole& c) { c.ConsoleBeep(); }, "\x07"},
      {"wait", [](TextConsole& c) { c.ConsoleWait(0); }, ""},
      {"raw bytes", [](TextConsole& c) { c.ConsoleWriteRaw("raw"); }, "raw"},
      {"pause", [](TextConsole& c) { c.ConsolePause(0ms); }, ""},
      {"end", [](TextConsole& c) { c.ConsoleFinish(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacedConsole paced(/*redirected=*/true);
    TextConsole& console = paced.console;
    std::string lines;
    for (int line = 0; line < 50; ++line) {
      console.ConsolePrintLine("line");
      lines += "line\r\n";
    }
    console.ConsolePrint("part");
    c.then(console);
    // Right after the call, with no time given to the pacer.
    EXPECT_EQ(paced.host.terminal.Output(), lines + "part" + c.after);
    console.ConsoleFinish();
  }
}

}  // namespace
}  // namespace varnox
