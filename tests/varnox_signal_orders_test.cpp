// The real program in a pseudo-terminal, ended, stopped and continued by signals in the orders
// that users, shells and supervisors send them: every end gives the terminal back as it found
// it (its settings, a visible cursor, the default colours), and a run that no longer owns the
// terminal leaves its settings alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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
  std::snprintf(text, sizeof text, "iflag %o oflag %o lflag %o", settings.c_iflag,
                settings.c_oflag, settings.c_lflag);
  return text;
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
    EXPECT_TRUE(screen.CursorVisible());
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
  for (const int signal_number : {SIGRTMIN, SIGRTMIN + 6, SIGRTMAX}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    PtySession session(Run());
    const termios original = session.TerminalSettings();
    AwaitReport(session);
    session.Signal(signal_number);
    EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Signal(signal_number));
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

}  // namespace
}  // namespace varnox::testing
