// The real program in a pseudo-terminal, its screen read through a terminal emulator: where
// the banner, the notices, the refusals, the area names and the reports stand, in which colour.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <csignal>
#include <cstdio>
#include <memory>

#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"
#include "tests/support/varnox_run.h"
#include "tests/support/varnox_texts.h"
#include "tests/support/vterm_screen.h"

namespace varnox::testing {
namespace {

// A list of `areas` areas, each with one entry block.
std::string ListOfAreas(int areas) {
  std::string list = Cp437Lines({"preamble"});
  for (int i = 1; i <= areas; ++i) {
    list += Cp437Lines({" ┌──┐", " │ Area     │ Name " + std::to_string(i) + " │", " └──┘",
                        "FILE.ZIP     1 x", "             " + std::string(23, '-'), "totals", ""});
  }
  return list + Cp437Lines({"  " + Repeated(30, "─"), "2", "3", "║ 4 ║", "5", "6"});
}

// The list of one area that ends before its summary rule: a run over it ends in error 62.
std::string AreaWithoutSummary() {
  const std::string list = ListOfAreas(1);
  return list.substr(0, list.find(Cp437("  ─")));
}

class ScreenRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VTermAvailable()) GTEST_SKIP() << "built without libvterm";
    dir_.WriteFile("HEAD.TXT", kSmallHeader);
    dir_.WriteFile("LIST.TXT", ListOfAreas(30));
    dir_.WriteFile("RUN.CFG", SmallConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS"));
  }

  // Runs varnox in a terminal of 80 columns and `rows` rows and shows what it left on the screen.
  void RunOnScreen(std::vector<std::string> arguments, int rows = 25) {
    VarnoxRun run;
    run.arguments = std::move(arguments);
    run.output = VarnoxRun::Output::kTerminal;
    run.rows = rows;
    const auto start = std::chrono::steady_clock::now();
    result_ = RunVarnox(dir_, run);
    elapsed_ = std::chrono::steady_clock::now() - start;
    screen_ = std::make_unique<VTermScreen>(rows, 80);
    screen_->Feed(result_.out);
  }

  void ExpectBanner() {
    EXPECT_EQ(screen_->RowText(1), kTitleRow);
    EXPECT_EQ(screen_->Cell(1, 28).foreground, AnsiIndexOf(13));
    EXPECT_EQ(screen_->RowText(2), kCreditRow);
    EXPECT_EQ(screen_->Cell(2, 24).foreground, AnsiIndexOf(10));
    EXPECT_EQ(screen_->RowText(3), kRuleRow);
    EXPECT_EQ(screen_->Cell(3, 80).foreground, AnsiIndexOf(8));
  }

  ScratchDirectory dir_;
  VarnoxResult result_;
  std::chrono::steady_clock::duration elapsed_{};
  std::unique_ptr<VTermScreen> screen_ = std::make_unique<VTermScreen>(25, 80);
};

TEST_F(ScreenRun, AreaNamesScrollBelowTheBannerAndNotices) {
  RunOnScreen({"run.cfg"});
  EXPECT_EQ(result_.status, ExitStatus::Code(0));
  ExpectBanner();
  EXPECT_EQ(screen_->RowText(4), "Reading Config File...");
  EXPECT_EQ(screen_->Cell(4, 1).foreground, AnsiIndexOf(15));
  EXPECT_EQ(screen_->RowText(5), "Colorizing LIST.TXT");
  EXPECT_EQ(screen_->Cell(5, 1).foreground, AnsiIndexOf(14));
  EXPECT_EQ(screen_->RowText(6), "");
  // 30 areas, an empty line and "Done!" scrolled through rows 7 to 25.
  for (int row = 7; row <= 22; ++row) {
    EXPECT_EQ(screen_->RowText(row), "Current Area:  Name " + std::to_string(row + 8)) << row;
  }
  EXPECT_EQ(screen_->Cell(22, 1).foreground, AnsiIndexOf(9));
  EXPECT_EQ(screen_->Cell(22, 15).foreground, AnsiIndexOf(11));
  EXPECT_EQ(screen_->RowText(23), "");
  EXPECT_EQ(screen_->RowText(24), "Done!");
  EXPECT_EQ(screen_->Cell(24, 1).foreground, AnsiIndexOf(10));
  EXPECT_EQ(screen_->RowText(25), "");
  EXPECT_TRUE(screen_->CursorVisible());
  EXPECT_EQ(screen_->CursorRow(), 25);
  EXPECT_EQ(screen_->CursorColumn(), 1);
}

TEST_F(ScreenRun, RefusalRowsAndColours) {
  RunOnScreen({});
  ExpectBanner();
  EXPECT_EQ(screen_->RowText(4), "");
  EXPECT_EQ(screen_->RowText(5), "Usage: VARNOX <Config File>");
  EXPECT_EQ(screen_->Cell(5, 1).foreground, AnsiIndexOf(10));
  EXPECT_EQ(screen_->Bells(), 1);
  EXPECT_EQ(result_.status, ExitStatus::Code(2));
  // A key typed during the four-second wait ends it at once.
  EXPECT_LT(elapsed_, std::chrono::seconds(3));
}

TEST_F(ScreenRun, AMissingListStandsOnRowSix) {
  dir_.WriteFile("RUN.CFG", SmallConfig("HEAD.TXT", "nolist.txt", "OUT.ANS"));
  RunOnScreen({"run.cfg"});
  EXPECT_EQ(screen_->RowText(4), "Reading Config File...");
  EXPECT_EQ(screen_->RowText(5), "");
  EXPECT_EQ(screen_->RowText(6), "nolist.txt Not Found!");
  EXPECT_EQ(screen_->Cell(6, 1).foreground, AnsiIndexOf(12));
  EXPECT_EQ(result_.status, ExitStatus::Code(53));
}

TEST_F(ScreenRun, AnErrorReportInTheProgressArea) {
  dir_.WriteFile("LIST.TXT", AreaWithoutSummary());
  RunOnScreen({"run.cfg"});
  EXPECT_EQ(screen_->RowText(7), "Current Area:  Name 1");
  EXPECT_EQ(screen_->RowText(8), "");
  EXPECT_EQ(screen_->RowText(9), "Error #62 Has Occured!");
  EXPECT_EQ(screen_->Cell(9, 1).foreground, AnsiIndexOf(12));
  EXPECT_EQ(screen_->RowText(10), "Probable Cause is Invalid List Format");
  EXPECT_EQ(result_.status, ExitStatus::Code(62));
}

// An output with a second name is written in place, and its final close can fail.
TEST_F(ScreenRun, TheUnhandledReportAsksForAKey) {
  dir_.WriteFile("LIST.TXT", AreaWithoutSummary());
  dir_.WriteFile("OUT.ANS", "old");
  dir_.MakeHardLink("OUT.ANS", "COPY.ANS");
  VarnoxRun run;
  run.arguments = {"run.cfg"};
  run.output = VarnoxRun::Output::kTerminal;
  run.fileSizeLimit = 20;
  result_ = RunVarnox(dir_, run);
  screen_->Feed(result_.out);
  EXPECT_EQ(result_.status, ExitStatus::Code(255));
  EXPECT_EQ(screen_->RowText(9), "Error #62 Has Occured!");
  EXPECT_EQ(screen_->RowText(11), "");
  const std::string prefix = kUnhandledReportStart;
  EXPECT_EQ(screen_->RowText(12).substr(0, prefix.size()), prefix);
  EXPECT_EQ(screen_->RowText(12).size(), prefix.size() + 9);
  EXPECT_EQ(screen_->RowText(13), "");
  EXPECT_EQ(screen_->RowText(14), "Hit any key to return to system");
  EXPECT_EQ(dir_.ReadFile("OUT.ANS").size(), 20u);
}

// A run ended by a signal in the middle of its report's wait gives the terminal back as it
// found it: its settings, a visible cursor and the default colours. Not only termination and
// hang-up: a user signal, or the CPU time limit of "ulimit -t".
TEST_F(ScreenRun, ATerminationSignalGivesTheTerminalBack) {
  dir_.WriteFile("LIST.TXT", AreaWithoutSummary());
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGUSR1, SIGXCPU}) {
    SCOPED_TRACE(strsignal(signalNumber));
    PtyOptions options;
    options.argv = {VARNOX_BINARY, "run.cfg"};
    options.workingDirectory = dir_.Path();
    PtySession session(options);
    const termios original = session.TerminalSettings();
    ASSERT_TRUE(session.ReadUntil("Probable Cause", std::chrono::seconds(10)));
    session.ReadFor(std::chrono::milliseconds(200));
    EXPECT_FALSE((session.TerminalSettings().c_lflag & ICANON) != 0) << "not in key mode yet";
    session.Signal(signalNumber);
    EXPECT_EQ(session.WaitForExit(std::chrono::seconds(10)), ExitStatus::Signal(signalNumber));
    const termios after = session.TerminalSettings();
    EXPECT_EQ(after.c_lflag, original.c_lflag);
    EXPECT_EQ(after.c_iflag, original.c_iflag);
    EXPECT_EQ(after.c_oflag, original.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], original.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], original.c_cc[VTIME]);
    VTermScreen screen(25, 80);
    screen.Feed(session.Output());
    EXPECT_TRUE(screen.CursorVisible()) << signalNumber;
    EXPECT_EQ(screen.RowText(9), "Error #62 Has Occured!");
    screen.Feed("$ ");
    EXPECT_EQ(screen.Cell(screen.CursorRow(), 1).foreground, VTermCell::kDefaultColor);
    EXPECT_EQ(dir_.ReadFile("LIST.TXT"), AreaWithoutSummary());
    EXPECT_EQ(dir_.ReadFile("HEAD.TXT"), kSmallHeader);
  }
}

// A terminal that nobody reads any more (its output queue full) cannot take the bytes that
// restore the screen: the run is still ended by the signal, with the settings put back.
TEST_F(ScreenRun, ATerminationSignalEndsTheRunWhileTheTerminalIsNotRead) {
  dir_.WriteFile("LIST.TXT", AreaWithoutSummary());
  PtyOptions options;
  options.argv = {VARNOX_BINARY, "run.cfg"};
  options.workingDirectory = dir_.Path();
  PtySession session(options);
  const termios original = session.TerminalSettings();
  ASSERT_TRUE(session.ReadUntil("Probable Cause", std::chrono::seconds(10)));
  session.FillOutputQueue();
  session.Signal(SIGTERM);
  // Generous: only a run that never ends fails.
  EXPECT_EQ(session.WaitForExit(std::chrono::seconds(15), /*read_output=*/false),
            ExitStatus::Signal(SIGTERM));
  const termios after = session.TerminalSettings();
  EXPECT_EQ(after.c_lflag, original.c_lflag);
  EXPECT_EQ(after.c_iflag, original.c_iflag);
}

// On the common 80 by 24 terminal the banner and the notices stay in view, and the progress
// area shows its bottom rows once the names scroll: the run's last row, the cursor's, is the
// terminal's last.
TEST_F(ScreenRun, On24RowsTheBannerStaysAndTheProgressAreaShowsItsBottomRows) {
  RunOnScreen({"run.cfg"}, 24);
  EXPECT_EQ(result_.status, ExitStatus::Code(0));
  ExpectBanner();
  EXPECT_EQ(screen_->RowText(4), "Reading Config File...");
  EXPECT_EQ(screen_->RowText(5), "Colorizing LIST.TXT");
  EXPECT_EQ(screen_->RowText(6), "");
  // The progress area's rows 8 to 25 on the terminal's rows 7 to 24.
  for (int row = 7; row <= 21; ++row) {
    EXPECT_EQ(screen_->RowText(row), "Current Area:  Name " + std::to_string(row + 9)) << row;
  }
  EXPECT_EQ(screen_->RowText(22), "");
  EXPECT_EQ(screen_->RowText(23), "Done!");
  EXPECT_TRUE(screen_->CursorVisible());
  EXPECT_EQ(screen_->CursorRow(), 24);
  EXPECT_EQ(screen_->CursorColumn(), 1);
  EXPECT_EQ(screen_->RowsScrolledOff(), 0);
}

// The demo of examples/, too short to scroll, shows on 24 rows as on 25.
TEST_F(ScreenRun, TheDemoShowsWholeOn24RowsAsOn25) {
  CopyShippedExample(dir_);
  RunOnScreen({"DEMO.CFG"}, 25);
  const VTermScreen& tall = *screen_;
  VTermScreen shortScreen(24, 80);
  VarnoxRun run;
  run.arguments = {"DEMO.CFG"};
  run.output = VarnoxRun::Output::kTerminal;
  run.rows = 24;
  shortScreen.Feed(RunVarnox(dir_, run).out);
  ExpectBanner();
  EXPECT_EQ(tall.RowText(7), "Current Area:  Utilities and archivers");
  EXPECT_EQ(tall.RowText(11), "Done!");
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(shortScreen.RowText(row), tall.RowText(row)) << row;
  EXPECT_EQ(shortScreen.CursorRow(), tall.CursorRow());
}

}  // namespace
}  // namespace varnox::testing
