// The console in a real pseudo-terminal, driven by tests/tools/console_driver.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/varnox_texts.h"
#include "tests/support/vterm_screen.h"
#include "tests/support/whole_file.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;
using testing::AnsiIndexOf;
using testing::Cp437;
using testing::ExitStatus;
using testing::kBell;
using testing::kCrLf;
using testing::kRuleRow;
using testing::kShowCursor;
using testing::kTitleRow;
using testing::PtyOptions;
using testing::PtySession;
using testing::ReadWholeFile;
using testing::ScratchDirectory;
using testing::VTermScreen;

constexpr auto kPatience = 20s;  // for things that happen at once; only a hang waits this long

// What console_driver writes with "marks" once a wait watches keys, and before a key is read.
constexpr char kWaitMark[] = "\x1B]2;varnox-wait\x1B\\";
constexpr char kReadKeyMark[] = "\x1B]2;varnox-readkey\x1B\\";

// The driver's banner has the program's title and rule, and a credit of its own.
constexpr char kDriverCredit[] = "Colours for box-drawn file lists!!";

PtyOptions Driver(std::vector<std::string> commands) {
  PtyOptions options;
  options.argv = {VARNOX_TOOL_console_driver, "marks"};
  options.argv.insert(options.argv.end(), commands.begin(), commands.end());
  return options;
}

bool KeyMode(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (settings.c_iflag & IXON) == 0;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] &&
         a.c_cc[VINTR] == b.c_cc[VINTR];
}

class ConsoleTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  }
};

TEST_F(ConsoleTerminalTest, TheBannerStandsWhereTheRunDriverPutsIt) {
  PtySession session(Driver({"banner", "color=15,0", "line=Reading Config File...", "view=7,25",
                             "line=Current Area: First", "wait=0"}));
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  VTermScreen screen(25, 80);
  screen.Feed(session.Output());
  EXPECT_EQ(screen.RowText(1), kTitleRow);
  EXPECT_EQ(screen.Cell(1, 28).foreground, AnsiIndexOf(13));
  EXPECT_EQ(screen.Cell(1, 28).background, AnsiIndexOf(0));
  EXPECT_EQ(screen.RowText(2), std::string(23, ' ') + kDriverCredit);
  EXPECT_EQ(screen.Cell(2, 24).foreground, AnsiIndexOf(10));
  EXPECT_EQ(screen.RowText(3), kRuleRow);
  EXPECT_EQ(screen.Cell(3, 1).foreground, AnsiIndexOf(8));
  EXPECT_EQ(screen.RowText(4), "Reading Config File...");
  EXPECT_EQ(screen.Cell(4, 1).foreground, AnsiIndexOf(15));
  EXPECT_EQ(screen.RowText(5), "");
  EXPECT_EQ(screen.RowText(7), "Current Area: First");
  EXPECT_FALSE(screen.CursorVisible());

  session.Write("q");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  VTermScreen after(25, 80);
  after.Feed(session.Output());
  EXPECT_TRUE(after.CursorVisible());
  EXPECT_EQ(after.CursorRow(), 8);
  EXPECT_EQ(after.CursorColumn(), 1);
  EXPECT_EQ(after.RowText(7), "Current Area: First");
}

TEST_F(ConsoleTerminalTest, TheTerminalIsInKeyModeForTheRunAndGivenBackAfter) {
  PtySession session(Driver({"banner", "line=WAITING", "wait=0"}));
  const termios original = session.TerminalSettings();
  ASSERT_FALSE(KeyMode(original));
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  EXPECT_TRUE(KeyMode(session.TerminalSettings()));
  session.Write("x");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_TRUE(SameSettings(session.TerminalSettings(), original));
}

TEST_F(ConsoleTerminalTest, AKeyDuringTheWaitEndsItAndIsStillThereAfterTheEnd) {
  PtySession session(Driver({"banner", "line=WAITING", "wait=4", "line=DONE"}));
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  session.Write("k");
  ASSERT_TRUE(session.ReadUntil("DONE", kPatience));
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_EQ(session.TakePendingInput(), "k");
  // Not echoed either.
  VTermScreen screen(25, 80);
  screen.Feed(session.Output());
  EXPECT_EQ(screen.RowText(5), "DONE");
  EXPECT_EQ(screen.RowText(6), "");
}

TEST_F(ConsoleTerminalTest, AKeyTypedBeforeTheWaitDoesNotEndIt) {
  PtySession session(
      Driver({"banner", "line=TYPE", "awaitinput", "line=WAITING", "wait=0", "line=DONE"}));
  ASSERT_TRUE(session.ReadUntil("TYPE", kPatience));
  session.Write("a");
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  // The program may be slow to come back; a quarter second without an end is enough to tell.
  session.ReadFor(250ms);
  EXPECT_EQ(session.Output().find("DONE"), std::string::npos);
  session.Write("b");
  ASSERT_TRUE(session.ReadUntil("DONE", kPatience));
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_EQ(session.TakePendingInput(), "ab");
}

TEST_F(ConsoleTerminalTest, BreakAndFlowKeysArePlainKeyPresses) {
  for (const std::string key : {"\x03", "\x1C", "\x1A", "\x13"}) {
    PtySession session(Driver({"banner", "line=WAITING", "wait=0", "line=DONE"}));
    ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
    session.Write(key);
    EXPECT_TRUE(session.ReadUntil("DONE", kPatience)) << int(key[0]);
    EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0)) << int(key[0]);
  }
}

TEST_F(ConsoleTerminalTest, InterruptSignalsDoNotStopTheRun) {
  PtySession session(Driver({"banner", "line=WAITING", "wait=0", "line=DONE"}));
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  session.Signal(SIGINT);
  session.Signal(SIGQUIT);
  session.Signal(SIGTSTP);
  session.Signal(SIGPIPE);
  session.ReadFor(100ms);
  session.Write(" ");
  EXPECT_TRUE(session.ReadUntil("DONE", kPatience));
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
}

// Every signal that ends a process by default and can be sent to it, the faults among them;
// a sanitizer build leaves the faults to the sanitizer's own report.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGTERM,   SIGHUP,    SIGUSR1,  SIGUSR2,      SIGALRM,
                              SIGVTALRM, SIGPROF,   SIGIO,    SIGPWR,       SIGSYS,
                              SIGXCPU,   SIGSTKFLT, SIGRTMIN, SIGRTMIN + 6, SIGRTMAX};
#if !defined(VARNOX_SANITIZE)
  signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP});
#endif
  return signals;
}

TEST_F(ConsoleTerminalTest, TerminationRestoresTheTerminalAndEndsByTheSignal) {
  for (int signalNumber : EndingSignals()) {
    SCOPED_TRACE(strsignal(signalNumber));
    PtySession session(Driver({"banner", "line=WAITING", "wait=0", "line=NEVER"}));
    const termios original = session.TerminalSettings();
    ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
    session.Signal(signalNumber);
    EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Signal(signalNumber));
    EXPECT_TRUE(SameSettings(session.TerminalSettings(), original)) << signalNumber;
    VTermScreen screen(25, 80);
    screen.Feed(session.Output());
    EXPECT_TRUE(screen.CursorVisible());
    EXPECT_EQ(screen.CursorRow(), 5);
    EXPECT_EQ(screen.CursorColumn(), 1);
    screen.Feed("$ ");
    EXPECT_EQ(screen.Cell(5, 1).foreground, testing::VTermCell::kDefaultColor);
    EXPECT_EQ(session.Output().find("NEVER"), std::string::npos);
  }
}

#if !defined(VARNOX_SANITIZE)
// The terminal as a fault found it, in key mode with the cursor hidden, is given back before the
// process ends by the fault's own signal.
void ExpectGivenBackAfterFault(PtySession& session, const termios& original, int fault) {
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Signal(fault));
  EXPECT_TRUE(SameSettings(session.TerminalSettings(), original));
  VTermScreen screen(25, 80);
  screen.Feed(session.Output());
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Feed("$ ");
  EXPECT_EQ(screen.Cell(screen.CursorRow(), 1).foreground, testing::VTermCell::kDefaultColor);
}

// A stack overflow leaves no room on the stack for the handler: it runs on a stack of its own.
// (A sanitizer build leaves the fault to the sanitizer.)
TEST_F(ConsoleTerminalTest, AStackOverflowRestoresTheTerminalAndEndsByItsFault) {
  PtySession session(Driver({"banner", "line=DEEP", "pause=100", "recurse"}));
  const termios original = session.TerminalSettings();
  ASSERT_TRUE(session.ReadUntil("DEEP", kPatience));
  ExpectGivenBackAfterFault(session, original, SIGSEGV);
}

// A fault on the pacer's thread is handled there: the thread blocks every other signal, not the
// faults that it raises itself.
TEST_F(ConsoleTerminalTest, AFaultOnThePacersThreadRestoresTheTerminal) {
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE}) {
    SCOPED_TRACE(strsignal(fault));
    PtySession session(Driver({"banner", "line=WAITING", "wait=0", "line=NEVER"}));
    const termios original = session.TerminalSettings();
    ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
    // The pacer is the program's one thread besides its first.
    pid_t pacer = -1;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(session.Pid()) + "/task")) {
      const pid_t id = std::stoi(task.path().filename().string());
      if (id != session.Pid()) pacer = id;
    }
    ASSERT_GT(pacer, 0);
    ASSERT_EQ(syscall(SYS_tgkill, session.Pid(), pacer, fault), 0);
    ExpectGivenBackAfterFault(session, original, fault);
  }
}
#endif

#if !defined(VARNOX_SANITIZE)
// Memory that runs out with the terminal in key mode and the cursor hidden, so far that not even
// an exception can be had: the terminal comes back before the fixed line and status 7.
TEST_F(ConsoleTerminalTest, MemoryRunningOutGivesTheTerminalBack) {
  ScratchDirectory directory;
  PtyOptions options = Driver({"banner", "line=FULL", "pause=100", "exhaust"});
  options.errorPath = directory.Path("err.txt");
  PtySession session(options);
  const termios original = session.TerminalSettings();
  ASSERT_TRUE(session.ReadUntil("FULL", kPatience));
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(7));
  EXPECT_TRUE(SameSettings(session.TerminalSettings(), original));
  VTermScreen screen(25, 80);
  screen.Feed(session.Output());
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(ReadWholeFile(options.errorPath), "console_driver: out of memory\n");
}
#endif

// After a stop and "fg" the shell's settings are in force and the screen shows the shell's
// lines: the run puts key mode and its whole screen back, and a key still ends the wait.
TEST_F(ConsoleTerminalTest, AfterAStopTheRunTakesTheTerminalBack) {
  PtySession session(Driver({"banner", "line=WAITING", "wait=0", "line=DONE"}));
  const termios original = session.TerminalSettings();
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  ASSERT_TRUE(KeyMode(session.TerminalSettings()));
  session.Signal(SIGSTOP);
  ASSERT_TRUE(session.WaitForStop(kPatience));
  // What a shell does when its job stops: its own settings, its own lines on the screen.
  session.SetTerminalSettings(original);
  session.WriteToScreen(kShowCursor + "\r\n[1]+  Stopped   console_driver\r\n$ fg\r\n");
  session.ReadFor(50ms);
  const size_t continuedAt = session.Output().size();
  session.Signal(SIGCONT);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!KeyMode(session.TerminalSettings()) && std::chrono::steady_clock::now() < deadline) {
    session.ReadFor(10ms);
  }
  EXPECT_TRUE(KeyMode(session.TerminalSettings()));
  ASSERT_TRUE(session.ReadUntil("WAITING", kPatience, continuedAt));
  session.ReadFor(50ms);
  VTermScreen screen(25, 80);
  screen.Feed(session.Output());
  EXPECT_EQ(screen.RowText(1), kTitleRow);
  EXPECT_EQ(screen.RowText(4), "WAITING");
  for (int row = 5; row <= 25; ++row) EXPECT_EQ(screen.RowText(row), "") << row;
  EXPECT_FALSE(screen.CursorVisible());

  session.Write("k");
  EXPECT_TRUE(session.ReadUntil("DONE", kPatience));
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_TRUE(SameSettings(session.TerminalSettings(), original));
  EXPECT_EQ(session.TakePendingInput(), "k");
}

// Redirected, the screen is not the program's: after a stop it writes nothing to it.
TEST_F(ConsoleTerminalTest, AfterAStopARedirectedRunWritesNothingMore) {
  ScratchDirectory directory;
  PtyOptions options = Driver({"banner", "line=WAITING", "wait=4", "line=DONE"});
  options.output = PtyOptions::Output::kFile;
  options.outputPath = directory.Path("out.txt");
  PtySession session(options);
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  session.Signal(SIGSTOP);
  ASSERT_TRUE(session.WaitForStop(kPatience));
  session.Signal(SIGCONT);
  session.Write("k");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_EQ(session.Output(), kWaitMark);
  const std::string text = ReadWholeFile(options.outputPath);
  EXPECT_EQ(text.substr(text.size() - std::string("WAITING\r\nDONE\r\n").size()),
            "WAITING\r\nDONE\r\n");
}

// As under "nohup": a termination signal that was ignored when the run began stays ignored.
TEST_F(ConsoleTerminalTest, ATerminationSignalIgnoredAtTheStartStaysIgnored) {
  const std::string rt = std::to_string(SIGRTMIN + 6);
  for (const auto& [signal_number, trap] :
       {std::pair{SIGHUP, std::string("HUP")}, std::pair{SIGTERM, std::string("TERM")},
        std::pair{SIGUSR1, std::string("USR1")}, std::pair{SIGRTMIN + 6, rt}}) {
    PtyOptions options = Driver({"banner", "line=WAITING", "wait=0", "line=DONE"});
    options.argv.insert(options.argv.begin(),
                        {"/bin/sh", "-c", "trap '' " + trap + "; exec \"$0\" \"$@\""});
    PtySession session(options);
    ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
    session.Signal(signal_number);
    session.ReadFor(100ms);
    session.Write(" ");
    EXPECT_TRUE(session.ReadUntil("DONE", kPatience)) << trap;
    EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0)) << trap;
  }
}

TEST_F(ConsoleTerminalTest, ARunOutsideTheForegroundLeavesTheTerminalAlone) {
  PtyOptions options = Driver(
      {"banner", "line=STARTED", "wait=0", "discard", "line=AWAITING", "awaitinput", "line=DONE"});
  options.background = true;
  PtySession session(options);
  const termios original = session.TerminalSettings();
  // The untimed wait cannot see keys from the background, so it ends at once; the run is not
  // stopped for touching the terminal's settings.
  ASSERT_TRUE(session.ReadUntil("AWAITING", kPatience));
  EXPECT_TRUE(SameSettings(session.TerminalSettings(), original));
  session.Write("q\n");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_EQ(session.TakePendingInput(), "q\n");
}

TEST_F(ConsoleTerminalTest, AChangeShowsWithoutAFurtherConsoleCall) {
  // After "line=SHOWN" the driver blocks without touching the console: only the frame pacer
  // can bring the line to the terminal.
  PtySession session(Driver({"banner", "view=7,25", "lines=500", "line=SHOWN", "awaitinput"}));
  ASSERT_TRUE(session.ReadUntil("SHOWN", kPatience));
  session.Write("x");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
}

TEST_F(ConsoleTerminalTest, AResizedTerminalIsRedrawn) {
  PtySession session(Driver({"banner", "line=WAITING", "wait=0"}));
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  const size_t resizedAt = session.Output().size();
  session.Resize(30, 100);
  ASSERT_TRUE(session.ReadUntil("WAITING", kPatience, resizedAt));
  VTermScreen screen(30, 100);
  screen.Feed(session.Output().substr(resizedAt));
  EXPECT_EQ(screen.RowText(1), kTitleRow);
  EXPECT_EQ(screen.RowText(4), "WAITING");
  session.Write("x");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
}

TEST_F(ConsoleTerminalTest, TheUnhandledReportAndItsKeyPrompt) {
  PtySession session(Driver({"banner", "view=7,25", "color=12,0", "line=Error #62 Has Occured!",
                             "raw=\\r\\nDisk full in line No line number in module VARNOX   at "
                             "address 1A2B:0003\\r\\n",
                             "raw=\\r\\nHit any key to return to system", "pause=50", "discard",
                             "readkey", "discard", "raw=\\r\\n"}));
  ASSERT_TRUE(session.ReadUntil(kReadKeyMark, kPatience));
  session.Write("k");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_EQ(session.TakePendingInput(), "");
  VTermScreen screen(25, 80);
  screen.Feed(session.Output());
  EXPECT_EQ(screen.RowText(7), "Error #62 Has Occured!");
  EXPECT_EQ(screen.RowText(9),
            "Disk full in line No line number in module VARNOX   at address "
            "1A2B:0003");
  EXPECT_EQ(screen.Cell(9, 1).foreground, AnsiIndexOf(7));
  EXPECT_EQ(screen.RowText(11), "Hit any key to return to system");
  EXPECT_EQ(screen.RowText(12), "");  // the key is not echoed
  EXPECT_EQ(screen.CursorRow(), 12);
}

TEST_F(ConsoleTerminalTest, RedirectedToAFile) {
  ScratchDirectory directory;
  PtyOptions options = Driver({"banner", "view=7,25", "color=10,0", "beep",
                               "line=", "line=Usage: VARNOX <Config File>", "wait=4"});
  options.output = PtyOptions::Output::kFile;
  options.outputPath = directory.Path("out.txt");
  PtySession session(options);
  const termios original = session.TerminalSettings();
  // The wait puts the terminal in key mode for its length only.
  ASSERT_TRUE(session.ReadUntil(kWaitMark, kPatience));
  EXPECT_TRUE(KeyMode(session.TerminalSettings()));
  session.Write("z");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_TRUE(SameSettings(session.TerminalSettings(), original));
  EXPECT_EQ(session.TakePendingInput(), "z");
  EXPECT_EQ(session.Output(), kWaitMark);  // nothing on the terminal but the test's mark
  EXPECT_EQ(ReadWholeFile(options.outputPath),
            kTitleRow + kCrLf + std::string(23, ' ') + kDriverCredit + kCrLf + Cp437(kRuleRow) +
                kCrLf + kBell + kCrLf + "Usage: VARNOX <Config File>" + kCrLf);
}

TEST_F(ConsoleTerminalTest, AClosedPipeEndsTheRunInOrder) {
  PtyOptions options = Driver({"banner", "lines=20000", "line=LAST"});
  options.output = PtyOptions::Output::kPipe;
  PtySession session(options);
  session.ClosePipe();
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
}

TEST_F(ConsoleTerminalTest, AHundredThousandLinesSendNoMoreThanTheFramesShown) {
  ScratchDirectory directory;
  const std::string stats = directory.Path("stats");
  PtySession session(Driver({"banner", "view=7,25", "lines=100000", "stats=" + stats}));
  EXPECT_EQ(session.WaitForExit(std::chrono::minutes(2)), ExitStatus::Code(0));
  long writes = 0;
  long bytes = 0;
  std::istringstream(ReadWholeFile(stats)) >> writes >> bytes;
  EXPECT_EQ(static_cast<size_t>(bytes), session.Output().size());
  // Each write is one frame (or the hand-back); a full frame of the 25 by 80 grid is at most
  // 2000 glyphs of 3 bytes with colour and cursor changes.
  EXPECT_LE(bytes, writes * 16000);
  EXPECT_LT(writes, 100000 / 10);
  std::printf("100000 lines: %ld writes, %ld bytes to the terminal\n", writes, bytes);
  VTermScreen screen(25, 80);
  screen.Feed(session.Output());
  EXPECT_EQ(screen.RowText(24), "Current Area: 100000");
}

}  // namespace
}  // namespace varnox
