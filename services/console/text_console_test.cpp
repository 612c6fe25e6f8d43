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
// 34 characters and the terminating NUL. After the 23 spaces that Banner prints the text is
// centred: 23 + 34 + 23 = 80.
static_assert(sizeof(kCredit) == 35);

class TextConsoleTest : public ::testing::Test {
 protected:
  // The terminal's kind has to be set first: ConsoleStart keeps what it finds in redirected_, and
  // a later change would not switch the mode.
  void Start(bool redirected = false) {
    host_.terminal.SetStandardOutputIsTerminal(!redirected);
    console_.ConsoleStart();
  }

  // Fills rows 1 to 3 and leaves the cursor at the start of row 4, a position that the row and
  // restore checks below count on. It writes nothing to the terminal itself in console mode;
  // redirected, each of its three lines goes out as it ends.
  void Banner() {
    console_.ConsoleClear();
    console_.ConsoleSetColor(13, 0);
    console_.ConsolePrint(TextSpaces(27));
    console_.ConsolePrintLine(kTitle);
    console_.ConsoleSetColor(10, 0);
    console_.ConsolePrint(TextSpaces(23));
    console_.ConsolePrintLine(kCredit);
    console_.ConsoleSetColor(8, 0);
    console_.ConsolePrint(TextRepeat(80, 0xCD));
    // The bar fills all 80 columns, yet this line end adds no blank row: the next text lands on
    // row 4.
    console_.ConsolePrintLine("");
  }

  // Time on the fake clock, so waits of seconds can be checked to the nanosecond without taking
  // that long.
  std::chrono::nanoseconds Elapsed() { return host_.clock.Now() - startTime_; }

  // Declared before the console, which keeps references to its parts: members are destroyed in
  // reverse order, and the console's destructor still calls ConsoleFinish on them. The start time
  // below also needs the clock to exist.
  platform::FakeConsoleHost host_;
  // On demand no pacer is made and flushEachChange_ stays false, so ScreenChanged does nothing and
  // a plain print leaves the terminal alone.
  TextConsole console_{host_.terminal, host_.keyboard, host_.clock, host_.sound,
                       TextConsole::Frames::kOnDemand};
  const std::chrono::nanoseconds startTime_ = host_.clock.Now();
};

TEST_F(TextConsoleTest, StartChoosesConsoleModeForATerminal) {
  Start();
  EXPECT_FALSE(console_.Redirected());
  EXPECT_TRUE(host_.terminal.InSession());
  EXPECT_TRUE(host_.terminal.WatchingResize());
  EXPECT_TRUE(host_.keyboard.Watching());
  EXPECT_TRUE(host_.keyboard.WholeRun());
  console_.ConsoleFinish();
  EXPECT_FALSE(host_.terminal.InSession());
  EXPECT_FALSE(host_.keyboard.Watching());
}

TEST_F(TextConsoleTest, StartChoosesRedirectedModeForAFileOrPipe) {
  Start(/*redirected=*/true);
  EXPECT_TRUE(console_.Redirected());
  // A redirected run has a session too, but BeginSession and StartWatch get false, which leaves
  // out the resize watch and the whole-run key watch.
  EXPECT_TRUE(host_.terminal.InSession());
  EXPECT_FALSE(host_.terminal.WatchingResize());
  EXPECT_TRUE(host_.keyboard.Watching());
  EXPECT_FALSE(host_.keyboard.WholeRun());
}

// The wait and the finish both flush, so the empty output shows that a colour, a view and an empty
// text do not count as drawing, and that there is then nothing to hand back either.
TEST_F(TextConsoleTest, TheTerminalIsUntouchedUntilTheFirstDrawing) {
  Start();
  console_.ConsoleSetColor(12, 0);
  console_.ConsoleSetView(7, 25);
  console_.ConsolePrint("");
  console_.ConsoleWait(1);
  console_.ConsoleFinish();
  EXPECT_EQ(host_.terminal.Output(), "");
}

TEST_F(TextConsoleTest, TheBannerReachesTheTerminalAsTheModelHasIt) {
  if (!testing::VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  Start();
  Banner();
  console_.ConsolePrintLine("Reading Config File...");
  console_.ConsoleSetView(7, 25);
  EXPECT_EQ(host_.terminal.Output(), "");  // frames only on demand in this fixture
  console_.FlushScreen();
  // The bytes are played into a terminal emulator, so the test checks what a user would see and
  // not which escape sequences the renderer picked.
  testing::VTermScreen shown(25, 80);
  shown.Feed(host_.terminal.Output());
  EXPECT_EQ(shown.RowText(1), std::string(27, ' ') + kTitle);
  // Column 28 is the first one after the title's 27 spaces.
  EXPECT_EQ(shown.Cell(1, 28).foreground, 13);  // bright magenta
  EXPECT_EQ(shown.RowText(2), std::string(23, ' ') + kCredit);
  EXPECT_EQ(shown.Cell(3, 80).glyph, U'═');
  EXPECT_EQ(shown.Cell(3, 80).foreground, 8);
  EXPECT_EQ(shown.RowText(4), "Reading Config File...");
  EXPECT_EQ(shown.RowText(5), "");
  EXPECT_FALSE(shown.CursorVisible());

  console_.ConsoleFinish();
  testing::VTermScreen after(25, 80);
  // Fed from the very first byte, because the bytes of the finish only make sense on top of the
  // frame before them.
  after.Feed(host_.terminal.Output());
  EXPECT_TRUE(after.CursorVisible());
  // ConsoleSetView(7, 25) put the cursor at the top of the new view, and the finish leaves the
  // terminal's cursor there.
  EXPECT_EQ(after.CursorRow(), 7);
  EXPECT_EQ(after.CursorColumn(), 1);
  EXPECT_EQ(after.RowText(4), "Reading Config File...");
}

TEST_F(TextConsoleTest, ABellInATextRingsAfterTheBytesBeforeItAreShown) {
  Start();
  console_.ConsoleClear();
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the "af" of "after" would become part of the bell's escape.
  console_.ConsolePrint(
      "before\x07"
      "after");
  const std::vector<std::string> writes = host_.terminal.Writes();
  // The bell callback flushes "before" and then writes the bell; "after" enters the model only
  // once the callback returns, and stays there until the next flush.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[0].find("before"), std::string::npos);
  EXPECT_EQ(writes[1], "\x07");
  // 6 + 5 characters put the cursor in column 12: the bell takes no column.
  EXPECT_EQ(console_.Screen().CursorColumn(), 12);
  console_.FlushScreen();
  EXPECT_NE(host_.terminal.Output().find("after"), std::string::npos);
}

TEST_F(TextConsoleTest, BeepWaitsForTheToneAndBringsTheScreenUpToDateFirst) {
  Start();
  console_.ConsoleClear();
  console_.ConsoleTone(300, 1);
  EXPECT_EQ(Elapsed(), 0ns);  // the tone plays on its own
  console_.ConsolePrintLine("Error #62 Has Occured!");
  console_.ConsoleBeep();
  // Beep waits for silence before it flushes, so the clock has moved by the whole tone when the
  // first write goes out.
  EXPECT_EQ(Elapsed(), SoundPeriods(33));
  const std::vector<std::string> writes = host_.terminal.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[0].find("Error #62"), std::string::npos);
  EXPECT_EQ(writes[1], "\x07");
  EXPECT_EQ(host_.sound.Events(),
            (std::vector<FakeSound::Event>{{startTime_, 3977, SoundPeriods(33)}}));
}

TEST_F(TextConsoleTest, WaitsShowTheScreenFirst) {
  Start();
  console_.ConsoleClear();
  console_.ConsolePrint("Usage: VARNOX <Config File>");
  console_.ConsoleWait(4);
  // Nothing before the wait flushes in this fixture, so the text can only have come from the
  // wait's own flush.
  EXPECT_NE(host_.terminal.Output().find("Usage"), std::string::npos);
}

TEST_F(TextConsoleTest, AKeyDuringTheWaitEndsItAndStaysUnread) {
  Start();
  host_.keyboard.PressKeyNow();  // typed before the wait: does not count
  host_.keyboard.PressKeyAfter(2s);
  console_.ConsoleWait(4);
  // Two seconds, not zero and not four: the key already waiting did not end the wait, the later
  // one did. Both are still there to be read.
  EXPECT_EQ(Elapsed(), 2s);
  EXPECT_EQ(host_.keyboard.KeysWaiting(), 2);
}

TEST_F(TextConsoleTest, RedirectedOutputBytes) {
  Start(/*redirected=*/true);
  Banner();
  console_.ConsoleSetView(7, 25);
  console_.ConsoleSetView(0, 99);  // no effect, not even its check
  console_.ConsoleSetColor(10, 0);
  console_.ConsoleBeep();
  console_.ConsolePrintLine("");
  console_.ConsolePrintLine("Usage: VARNOX <Config File>");
  console_.ConsoleWait(4);
  console_.ConsoleFinish();
  EXPECT_EQ(host_.terminal.Output(), std::string(27, ' ') + kTitle + "\r\n" + std::string(23, ' ') +
                                         kCredit + "\r\n" + std::string(80, '\xCD') + "\r\n" +
                                         "\x07\r\nUsage: VARNOX <Config File>\r\n");
  // Unlike ConsoleClear and ConsoleSetView, ConsoleSetColor has no early return when redirected:
  // it still reaches the model, which checks its arguments.
  EXPECT_RAISES(5, console_.ConsoleSetColor(32, 0));
}

// Redirected, the text is appended to the pending line without going through the model, so a bell
// byte inside it does not call Beep and does not split the write.
TEST_F(TextConsoleTest, RedirectedPrintsKeepTheirBellAndEscapeBytes) {
  Start(/*redirected=*/true);
  console_.ConsolePrint("a\x07\x1B[0m\x0C");
  console_.ConsoleFinish();
  EXPECT_EQ(host_.terminal.Output(), "a\x07\x1B[0m\x0C");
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
    // Each case gets a host and console of its own, since the recorded writes add up and the last
    // case finishes the console.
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

// The console puts no handling of its own around Write, so the calls must come through a failing
// terminal without raising, in both modes.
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
  // Valid values go in first, so that the checks at the end can tell a rejected call from one that
  // changed something before it raised.
  console_.ConsoleSetColor(14, 0);
  console_.ConsoleSetView(7, 25);
  // One value past each limit: a negative foreground, background 16, top row 0, bottom row 26, and
  // a top below its bottom (11 over 10).
  EXPECT_RAISES(5, console_.ConsoleSetColor(-1, 0));
  EXPECT_RAISES(5, console_.ConsoleSetColor(0, 16));
  EXPECT_RAISES(5, console_.ConsoleSetView(0, 10));
  EXPECT_RAISES(5, console_.ConsoleSetView(10, 26));
  EXPECT_RAISES(5, console_.ConsoleSetView(11, 10));
  const ScreenModel screen = console_.Screen();
  EXPECT_EQ(screen.ForegroundColor(), 14);
  EXPECT_EQ(screen.RegionTop(), 7);
  EXPECT_EQ(screen.RegionBottom(), 25);
}

TEST_F(TextConsoleTest, RawBytesLandOnTheScreenAndShowAtOnce) {
  Start();
  Banner();
  console_.ConsoleSetView(7, 25);
  console_.ConsoleSetColor(12, 0);
  console_.FlushScreen();
  const size_t before = host_.terminal.Output().size();
  // The cursor starts at row 7, the top of the view. The first CR LF moves it to row 8, the 72
  // characters of the message fit there, and the second CR LF leads to row 9.
  console_.ConsoleWriteRaw(
      "\r\nDisk full in line No line number in module VARNOX   at address "
      "1234:0005\r\n\x07");
  const std::vector<std::string> writes = host_.terminal.Writes();
  ASSERT_GE(writes.size(), 2u);
  // The bell's callback writes the text first and then the bell. The flush that ends
  // ConsoleWriteRaw finds the model's version unchanged and writes nothing, so the bell stays
  // last.
  EXPECT_NE(writes[writes.size() - 2].find("Disk full"), std::string::npos);
  EXPECT_EQ(writes.back(), "\x07");
  EXPECT_GT(host_.terminal.Output().size(), before);
  const ScreenModel screen = console_.Screen();
  // Attribute 0x07, although colour 12 was set just before: raw bytes do not take the console's
  // current colour.
  EXPECT_EQ(screen.At(8, 1), (ScreenCell{'D', 0x07}));
  EXPECT_EQ(screen.CursorRow(), 9);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(TextConsoleTest, KeyPromptSteps) {
  Start();
  // Both streams are asked again on each call, so this may change after the start, unlike the
  // mode.
  host_.terminal.SetStandardInputIsTerminal(false);
  EXPECT_FALSE(console_.StandardStreamsAreTerminals());
  host_.terminal.SetStandardInputIsTerminal(true);
  EXPECT_TRUE(console_.StandardStreamsAreTerminals());
  console_.ConsoleWriteRaw("\r\nHit any key to return to system");
  console_.ConsolePause(500ms);
  EXPECT_EQ(Elapsed(), 500ms);
  console_.ConsoleDiscardKeys();
  console_.ConsoleReadKey();
  EXPECT_EQ(host_.keyboard.Discards(), 1);
  EXPECT_EQ(host_.keyboard.KeysRead(), 1);
}

TEST_F(TextConsoleTest, FinishSilencesATone) {
  Start();
  console_.ConsoleTone(300, 10);
  // Far less than the tone's ten seconds, so it is still sounding when the console finishes.
  host_.clock.Advance(100ms);
  console_.ConsoleFinish();
  ASSERT_EQ(host_.sound.Events().size(), 2u);
  // The second event, with divisor 0, is the tone being switched off.
  EXPECT_EQ(host_.sound.Events()[1].divisor, 0);
  console_.ConsoleFinish();  // only once
  EXPECT_EQ(host_.sound.Events().size(), 2u);
}

TEST_F(TextConsoleTest, AResizedTerminalIsRedrawnWhole) {
  Start();
  Banner();
  console_.FlushScreen();
  const size_t before = host_.terminal.Writes().size();
  host_.terminal.Resize({30, 100});
  console_.FlushScreen();
  const std::vector<std::string> writes = host_.terminal.Writes();
  // The model has not changed since the last flush, which would normally end FlushScreen early;
  // only the resize makes it draw again, and from a cleared screen.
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
  console_.FlushScreen();
  testing::VTermScreen screen(25, 80);
  screen.Feed(host_.terminal.Output());
  // What a shell might leave behind: a visible cursor and text from row 4 on. The renderer never
  // sees these bytes, so a frame of differences alone would leave them standing.
  screen.Feed(kShowCursor + "\r\n[1]+  Stopped\r\n$ fg\r\n");
  const size_t before = host_.terminal.Writes().size();
  host_.terminal.Resume();
  console_.FlushScreen();
  EXPECT_EQ(host_.keyboard.Resumes(), 1);
  ASSERT_EQ(host_.terminal.Writes().size(), before + 1);
  screen.Feed(host_.terminal.Writes().back());
  EXPECT_FALSE(screen.CursorVisible());
  EXPECT_EQ(screen.RowText(1), std::string(27, ' ') + kTitle);
  EXPECT_EQ(screen.RowText(2), std::string(23, ' ') + kCredit);
  for (int row = 4; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), "") << row;
  console_.FlushScreen();
  // Taking the resume also clears it, so the next flush finds neither a resume nor a new version.
  EXPECT_EQ(host_.terminal.Writes().size(), before + 1);  // once
  EXPECT_EQ(host_.keyboard.Resumes(), 1);
}

TEST_F(TextConsoleTest, ARedirectedRunWritesNothingWhenResumed) {
  Start(/*redirected=*/true);
  Banner();
  const std::string before = host_.terminal.Output();
  host_.terminal.Resume();
  console_.FlushScreen();
  console_.ConsoleWait(1);
  EXPECT_EQ(host_.terminal.Output(), before);
  // When redirected, FlushScreen returns before it asks about a resume, so the keyboard is not
  // touched.
  EXPECT_EQ(host_.keyboard.Resumes(), 0);
}

TEST_F(TextConsoleTest, TheEmergencyRestoreFollowsTheCursor) {
  Start();
  Banner();
  console_.FlushScreen();
  // The cursor stands at the start of row 4, so the restore can use that row. After "Reading" it
  // is in the middle of the row, and the restore moves on to row 5 to keep the text clear.
  EXPECT_EQ(host_.terminal.EmergencyRestore(), kCancel + Sgr(kReset) + CursorTo(4) + kShowCursor);
  console_.ConsolePrint("Reading");
  console_.FlushScreen();
  EXPECT_EQ(host_.terminal.EmergencyRestore(), kCancel + Sgr(kReset) + CursorTo(5) + kShowCursor);
  console_.ConsoleFinish();
  EXPECT_EQ(host_.terminal.EmergencyRestore(), "");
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
    // The limit is on the machine's clock, since the fake one moves only by this loop. Running out
    // of time is not reported here, so callers must check the output afterwards.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done(host.terminal.Output()) && std::chrono::steady_clock::now() < deadline) {
      host.clock.Advance(1ms);
      // Real time for the pacer's thread to run in. A frame time is about 16.7 ms, so a frame
      // falls due after some 17 rounds.
      std::this_thread::sleep_for(1ms);
    }
  }

  // Declared before the console, so that the console, and with it the pacer's thread, is gone
  // before the host it writes to.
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

// Redirected, a paced console's lines go out from the pacer's thread too (how they go out
// together is RedirectedOutput's).
TEST(TextConsolePaced, ARedirectedLineReachesTheFileWithoutAnotherCall) {
  PacedConsole paced(/*redirected=*/true);
  platform::FakeTerminal& terminal = paced.host.terminal;
  paced.console.ConsolePrint("Current Area: ");
  paced.console.ConsolePrintLine("Games");
  paced.WaitForOutput([](const std::string& output) { return !output.empty(); });
  EXPECT_EQ(terminal.Output(), "Current Area: Games\r\n");
  const std::vector<std::thread::id> writers = terminal.WriterThreads();
  ASSERT_EQ(writers.size(), 1u);
  EXPECT_NE(writers[0], std::this_thread::get_id());
  paced.console.ConsoleFinish();
}

}  // namespace
}  // namespace varnox
