// The real program in a pseudo-terminal, ended, stopped and continued by signals in the orders
// that users, shells and supervisors send them: every end gives the terminal back as it found
// it (its settings, a visible cursor, the default colours), and a run that no longer owns the
// terminal leaves its settings alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/vterm_screen.h"

namespace varnox::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;  // only a hang waits this long

// One area that ends before its summary rule: the run reports error 62 and waits four seconds
// for a key, in key mode, with the cursor hidden and a colour set.
std::string AreaWithoutSummary() {
  return Cp437Lines({"preamble", " ┌──┐", " │ Area     │ Name 1 │", " └──┘", "FILE.ZIP     1 x",
                     "             " + std::string(23, '-'), "totals", ""});
}

// How often each order of signals is tried: VARNOX_SIGNAL_REPEATS, else a few times (CI runs
// the full count in a configuration of its own, see CMakeLists.txt).
int Repeats(int ordinary) {
  const char* given = std::getenv("VARNOX_SIGNAL_REPEATS");
  return given != nullptr && std::atoi(given) > 0 ? std::atoi(given) : ordinary;
}

bool KeyMode(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

bool SameSettings(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_lflag != b.c_lflag ||
      a.c_cflag != b.c_cflag) {
    return false;
  }
  for (size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

std::string Describe(const termios& settings) {
  char text[96];
  std::snprintf(text, sizeof text, "iflag %o oflag %o lflag %o", settings.c_iflag, settings.c_oflag,
                settings.c_lflag);
  return text;
}

// The last bytes the run wrote, escapes shown, for a failure's message.
std::string Tail(const std::string& output) {
  std::string shown;
  for (const char byte : output.substr(output.size() > 1500 ? output.size() - 1500 : 0)) {
    if (byte == ' ') {
      if (!shown.empty() && shown.back() == '_') continue;
      shown += '_';
    } else if (byte == '\x1B') {
      shown += "\\e";
    } else if (static_cast<unsigned char>(byte) < 0x20) {
      shown += "\\x" + std::to_string(static_cast<unsigned char>(byte));
    } else {
      shown += byte;
    }
  }
  return "the run's last bytes: " + shown;
}

class SignalOrders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VTermAvailable()) GTEST_SKIP() << "built without libvterm";
    dir_.WriteFile("HEAD.TXT", kSmallHeader);
    dir_.WriteFile("LIST.TXT", AreaWithoutSummary());
    dir_.WriteFile("RUN.CFG", SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS"));
  }

  PtyOptions Run() const {
    PtyOptions options;
    options.argv = {VARNOX_BINARY, "run.cfg"};
    options.workingDirectory = dir_.Path();
    return options;
  }

  // Waits until the run shows its report and has the terminal in key mode.
  static void AwaitReport(PtySession& session) {
    ASSERT_TRUE(session.ReadUntil("Probable Cause", kPatience));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!KeyMode(session.TerminalSettings()) && std::chrono::steady_clock::now() < deadline) {
      session.ReadFor(5ms);
    }
    ASSERT_TRUE(KeyMode(session.TerminalSettings()));
  }

  // The terminal as the run found it: the same settings, and on the screen a visible cursor
  // on a line of its own with the default colours for what the shell writes next.
  static void ExpectGivenBack(const PtySession& session, const termios& original) {
    const termios after = session.TerminalSettings();
    EXPECT_TRUE(SameSettings(after, original))
        << "after: " << Describe(after) << "; before: " << Describe(original);
    VTermScreen screen(25, 80);
    screen.Feed(session.Output());
    EXPECT_TRUE(screen.CursorVisible()) << Tail(session.Output());
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.RowText(9), "Error #62 Has Occured!");
    screen.Feed("$ ");
    const VTermCell prompt = screen.Cell(screen.CursorRow(), 1);
    EXPECT_EQ(prompt.foreground, VTermCell::kDefaultColor);
    EXPECT_EQ(prompt.background, VTermCell::kDefaultColor);
  }

  ScratchDirectory dir_;
};

// The real-time signals end a process by default like SIGTERM: the terminal comes back first.
TEST_F(SignalOrders, ARealTimeSignalGivesTheTerminalBack) {
  for (const int signalNumber : {SIGRTMIN, SIGRTMIN + 6, SIGRTMAX}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    PtySession session(Run());
    const termios original = session.TerminalSettings();
    AwaitReport(session);
    session.Signal(signalNumber);
    EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Signal(signalNumber));
    ExpectGivenBack(session, original);
  }
}

// A stop, then an ending signal while stopped, then the continue: what a supervisor such as
// systemd sends a stopped service (SIGTERM and SIGCONT), what a closed terminal sends its
// stopped job (SIGHUP and SIGCONT), and a user signal. The handler restores the terminal, and
// the resume that the continue brings must not put key mode back after it.
struct StopOrder {
  int ending;
  bool paused;  // 0.3 s between the signals, the stop seen first; else all three at once
};

void PrintTo(const StopOrder& order, std::ostream* out) {
  *out << "SIGSTOP, signal " << order.ending << ", SIGCONT" << (order.paused ? ", paused" : "");
}

class StopThenEnd : public SignalOrders, public ::testing::WithParamInterface<StopOrder> {};

TEST_P(StopThenEnd, LeavesTheTerminalAsItWas) {
  const StopOrder order = GetParam();
  // Without the pause a try takes some 40 ms, with it 0.7 s: the ordinary suite tries the
  // paused orders fewer times.
  const int repeats = Repeats(order.paused ? 4 : 20);
  for (int attempt = 1; attempt <= repeats; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    PtySession session(Run());
    const termios original = session.TerminalSettings();
    AwaitReport(session);
    session.Signal(SIGSTOP);
    if (order.paused) {
      ASSERT_TRUE(session.WaitForStop(kPatience));
      session.ReadFor(300ms);
    }
    session.Signal(order.ending);
    if (order.paused) session.ReadFor(300ms);
    session.Signal(SIGCONT);
    ASSERT_EQ(session.WaitForExit(kPatience), ExitStatus::Signal(order.ending));
    ExpectGivenBack(session, original);
    if (HasFailure()) break;
  }
}

std::string OrderName(const ::testing::TestParamInfo<StopOrder>& info) {
  const char* name = info.param.ending == SIGTERM  ? "Term"
                     : info.param.ending == SIGHUP ? "Hup"
                                                   : "Usr1";
  return std::string("Stop") + name + "Cont" + (info.param.paused ? "Paused" : "AtOnce");
}

INSTANTIATE_TEST_SUITE_P(Orders, StopThenEnd,
                         ::testing::Values(StopOrder{SIGTERM, false}, StopOrder{SIGTERM, true},
                                           StopOrder{SIGHUP, false}, StopOrder{SIGHUP, true},
                                           StopOrder{SIGUSR1, false}, StopOrder{SIGUSR1, true}),
                         OrderName);

// The restore bytes of the report's screen on a terminal of 25 rows: a cancel for a sequence
// cut short, the default colours, the cursor below the report and shown.
const std::string kReportRestore = "\x18" + kEsc + "[0m" + kEsc + "[11H" + kShowCursor;

// While the handler waits for a terminal that takes no output to take the restore bytes (for up
// to a second), the terminal is resized again and again, to 8, 25 and 5 rows (each with restore
// bytes of its own, so that the buffer the handler reads would be rewritten with other ones). The
// resizes wait for the handler: the bytes it writes are whole and those of the screen it found.
// Under ThreadSanitizer (CI's configuration of its own) nothing races.
TEST_F(SignalOrders, AResizeStormDuringTheRestoreChangesNothing) {
  PtySession session(Run());
  const termios original = session.TerminalSettings();
  AwaitReport(session);
  session.ReadFor(100ms);
  session.FillOutputQueue();
  session.Signal(SIGTERM);
  // The handler begins and waits for room; the output queue stays full (nothing is read).
  std::this_thread::sleep_for(100ms);
  const auto stormEnd = std::chrono::steady_clock::now() + 400ms;
  int resizes = 0;
  while (std::chrono::steady_clock::now() < stormEnd) {
    constexpr int kRows[] = {8, 25, 5};
    session.Resize(kRows[resizes % 3], 80);
    ++resizes;
  }
  session.Resize(25, 80);
  ASSERT_EQ(session.WaitForExit(kPatience), ExitStatus::Signal(SIGTERM)) << resizes << " resizes";
  const termios after = session.TerminalSettings();
  EXPECT_TRUE(SameSettings(after, original))
      << "after: " << Describe(after) << "; before: " << Describe(original);
  const std::string& output = session.Output();
  ASSERT_GE(output.size(), kReportRestore.size());
  EXPECT_EQ(output.substr(output.size() - kReportRestore.size()), kReportRestore)
      << Tail(output) << " (" << resizes << " resizes)";
}

// A shell with job control in the terminal, running the program as a job: stopped (Ctrl-Z is a
// plain key for the run, so the test stops the job as the shell's Ctrl-Z would), the shell
// puts its own settings back and sits at its prompt, with its line editing in force. The run,
// continued in the background ("bg") or ended there, must leave them as they are.
class ShellJob : public SignalOrders {
 protected:
  static constexpr char kPrompt[] = "READY> ";

  PtyOptions Shell() const {
    PtyOptions options;
    options.argv = {"/usr/bin/env",       "TERM=xterm", std::string("PS1=") + kPrompt,
                    "HISTFILE=/dev/null", "/bin/bash",  "--norc",
                    "--noprofile",        "-i"};
    options.workingDirectory = dir_.Path();
    return options;
  }

  // Types `line` and waits for the next prompt after it.
  static void Command(PtySession& shell, const std::string& line) {
    const size_t at = shell.Output().size();
    shell.Write(line + "\n");
    ASSERT_TRUE(shell.ReadUntil(kPrompt, kPatience, at)) << line;
  }

  // Starts the run as the shell's foreground job and stops it once it shows its report; returns
  // the job's process group, with the shell at its prompt again.
  static pid_t StartAndStop(PtySession& shell) {
    EXPECT_TRUE(shell.ReadUntil(kPrompt, kPatience));
    // The shell tells at once when a job ends, not only at its next prompt.
    Command(shell, "set -b");
    shell.Write(std::string(VARNOX_BINARY) + " run.cfg\n");
    AwaitReport(shell);
    const pid_t job = shell.ForegroundGroup();
    EXPECT_GT(job, 0);
    EXPECT_NE(job, shell.Pid());
    if (job <= 0 || job == shell.Pid()) return -1;
    const size_t at = shell.Output().size();
    kill(-job, SIGSTOP);
    EXPECT_TRUE(shell.ReadUntil("Stopped", kPatience, at));
    EXPECT_TRUE(shell.ReadUntil(kPrompt, kPatience, shell.Output().find("Stopped", at)));
    return job;
  }

  // Waits until the shell tells that the job ended (`news`, such as "Terminated") after `ending`
  // was sent to it; in a ThreadSanitizer build `ending` is sent again each second meanwhile (see
  // PtySession::WaitForExit).
  static bool AwaitJobEnd(PtySession& shell, pid_t job, int ending, std::string_view news,
                          size_t from) {
#if defined(VARNOX_TSAN)
    for (int second = 0; second < 10; ++second) {
      if (shell.ReadUntil(news, 1s, from)) return true;
      kill(-job, ending);
    }
    return false;
#else
    (void)job;
    (void)ending;
    return shell.ReadUntil(news, kPatience, from);
#endif
  }

  // The shell's settings at its prompt are still in force, and its line editing works: the
  // arrow keys move in the line instead of being echoed as they are.
  static void ExpectShellUntouched(PtySession& shell, const termios& atPrompt) {
    shell.ReadFor(100ms);
    const termios now = shell.TerminalSettings();
    EXPECT_TRUE(SameSettings(now, atPrompt))
        << "now: " << Describe(now) << "; at the prompt: " << Describe(atPrompt);
    const size_t at = shell.Output().size();
    shell.Write("echo hi\x1B[D\x1B[DX\n");
    EXPECT_TRUE(shell.ReadUntil("Xhi", kPatience, at));
    EXPECT_EQ(shell.Output().find("^[[D", at), std::string::npos);
  }
};

TEST_F(ShellJob, ContinuedInTheBackgroundItFinishesWithoutTouchingTheShellsSettings) {
  PtySession shell(Shell());
  const pid_t job = StartAndStop(shell);
  ASSERT_GT(job, 0);
  Command(shell, "bg");
  const termios atPrompt = shell.TerminalSettings();
  ASSERT_FALSE(KeyMode(atPrompt) && (atPrompt.c_iflag & IXON) == 0) << "the run's key mode";
  // The report's four-second wait runs out in the background, and the run ends.
  ASSERT_TRUE(shell.ReadUntil("Exit 62", kPatience));
  ExpectShellUntouched(shell, atPrompt);
}

TEST_F(ShellJob, EndedByTheShellsKillWhileStoppedItLeavesTheShellsSettings) {
  PtySession shell(Shell());
  const pid_t job = StartAndStop(shell);
  ASSERT_GT(job, 0);
  const termios atPrompt = shell.TerminalSettings();
  // For a stopped job the shell sends SIGTERM, then SIGCONT.
  const size_t at = shell.Output().size();
  Command(shell, "kill %1");
  ASSERT_TRUE(AwaitJobEnd(shell, job, SIGTERM, "Terminated", at));
  ExpectShellUntouched(shell, atPrompt);
}

// As a supervisor would end the stopped job, while the shell sits at its prompt for certain;
// the restore bytes still go to the screen (cursor shown, colours reset).
TEST_F(ShellJob, EndedFromOutsideWhileStoppedItLeavesTheShellsSettings) {
  PtySession shell(Shell());
  const pid_t job = StartAndStop(shell);
  ASSERT_GT(job, 0);
  const termios atPrompt = shell.TerminalSettings();
  const size_t at = shell.Output().size();
  kill(-job, SIGTERM);
  kill(-job, SIGCONT);
  ASSERT_TRUE(AwaitJobEnd(shell, job, SIGTERM, "Terminated", at));
  EXPECT_NE(shell.Output().find(kShowCursor, at), std::string::npos);
  ExpectShellUntouched(shell, atPrompt);
}

// With TOSTOP the terminal holds back what background jobs write: the ending run writes no
// restore bytes either.
TEST_F(ShellJob, UnderTostopTheRunEndedInTheBackgroundWritesNothing) {
  PtySession shell(Shell());
  ASSERT_TRUE(shell.ReadUntil(kPrompt, kPatience));
  Command(shell, "stty tostop");
  const pid_t job = StartAndStop(shell);
  ASSERT_GT(job, 0);
  const termios atPrompt = shell.TerminalSettings();
  ASSERT_NE(atPrompt.c_lflag & TOSTOP, 0u);
  const size_t at = shell.Output().size();
  kill(-job, SIGTERM);
  kill(-job, SIGCONT);
  ASSERT_TRUE(AwaitJobEnd(shell, job, SIGTERM, "Terminated", at));
  EXPECT_EQ(shell.Output().find(kShowCursor, at), std::string::npos);
  ExpectShellUntouched(shell, atPrompt);
}

}  // namespace
}  // namespace varnox::testing
