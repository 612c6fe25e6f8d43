#include "driver/error_trap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>

#include "platform/fake/fake_console_host.h"
#include "platform/fake/fake_file_system.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;
using platform::FakeFileSystem;
using platform::HostCondition;

#define CRLF "\r\n"

constexpr char kReport62[] =
    CRLF "Error #62 Has Occured!" CRLF "Probable Cause is Invalid List Format" CRLF;

// The unhandled report of `message`, with its location value blanked out.
std::string Unhandled(const std::string& message) {
  return CRLF + message + " in line No line number in module VARNOX   at address ####:####" CRLF;
}

// Blanks every location value in `out`, which differs with the raising site.
std::string WithoutLocations(std::string out) {
  const std::string mark = " at address ";
  for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) {
    for (size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) out[at + mark.size() + i] = '#';
  }
  return out;
}

// Every row of the screen, one after the other.
std::string ScreenText(const ScreenModel& screen) {
  std::string text;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      text += static_cast<char>(screen.At(row, column).byte);
    }
  }
  return text;
}

class ErrorTrapTest : public ::testing::Test {
 protected:
  // Runs `work` the way the program does: console started and trap armed first. A work that
  // returns ends the run in order.
  template <typename Work>
  int Run(Work work, bool outputIsTerminal = false) {
    consoleHost_.terminal.SetStandardOutputIsTerminal(outputIsTerminal);
    return trap_.Run([&] {
      console_.ConsoleStart();
      trap_.ArmErrorTrap();
      work();
      return uint8_t{0};
    });
  }

  platform::FakeConsoleHost consoleHost_;
  TextConsole console_{consoleHost_.terminal, consoleHost_.keyboard, consoleHost_.clock,
                       consoleHost_.sound, TextConsole::Frames::kOnDemand};
  FakeFileSystem host_;
  LineFileTable files_{host_};
  ErrorTrap trap_{console_, files_};
};

TEST_F(ErrorTrapTest, TheReportSoundsShowsWaitsFourSecondsAndEndsWithTheErrorsNumber) {
  const auto start = consoleHost_.clock.Now();
  EXPECT_EQ(Run([] { RaiseError(kInputPastEndOfFile); }), 62);
  EXPECT_EQ(consoleHost_.terminal.Output(), kReport62);
  ASSERT_FALSE(consoleHost_.sound.Events().empty());
  EXPECT_EQ(consoleHost_.sound.Events().front().at, start);  // the tone starts before the wait
  // Four seconds, counted in whole clock ticks.
  EXPECT_GE(consoleHost_.clock.Now() - start, 4s);
  EXPECT_LT(consoleHost_.clock.Now() - start, 4s + 60ms);
  EXPECT_FALSE(consoleHost_.keyboard.Watching());  // the console was given back
}

// Every close that fails gets its own report, in file number order, and the files after a
// failing one are still closed.
TEST_F(ErrorTrapTest, EachFailingCloseAtTheEndGetsItsOwnReport) {
  host_.SetNoReplacements();  // outputs written in place keep what was written
  const auto status = Run([&] {
    files_.LineFileOpen("\\A.TXT", 2, FileMode::kOutput);
    files_.LineFileOpen("\\B.TXT", 5, FileMode::kOutput);
    files_.LineFileOpen("\\C.TXT", 9, FileMode::kOutput);
    files_.LineFileWriteLine(2, "to A");
    files_.LineFileWriteLine(9, "to C");
    host_.FailCall(FakeFileSystem::Operation::kWrite, HostCondition::kNoSpace);
    // The first close is file 2's, after its failed write; the second is file 5's.
    host_.FailCall(FakeFileSystem::Operation::kClose, HostCondition::kIoError, 1);
    RaiseError(kInputPastEndOfFile);
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(WithoutLocations(consoleHost_.terminal.Output()),
            kReport62 + Unhandled("Disk full") + Unhandled("Device I/O error"));
  EXPECT_EQ(host_.OpenHandles(), 0u);
  EXPECT_EQ(host_.Contents("/C.TXT"), "to C" CRLF);
}

TEST_F(ErrorTrapTest, AFailingCloseAfterAnOrdinaryEndTakesTheUnhandledPath) {
  host_.SetNoReplacements();
  const auto start = consoleHost_.clock.Now();
  const auto status = Run([&] {
    files_.LineFileOpen("\\A.TXT", 2, FileMode::kOutput);
    files_.LineFileWrite(2, "bytes");
    host_.FailCall(FakeFileSystem::Operation::kWrite, HostCondition::kNoSpace);
  });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(WithoutLocations(consoleHost_.terminal.Output()), Unhandled("Disk full"));
  EXPECT_EQ(consoleHost_.clock.Now(), start);  // no trap report, no wait
}

TEST_F(ErrorTrapTest, MemoryRunningOutIsNeverReportedByTheTrap) {
  const auto status = Run([] { throw std::bad_alloc(); });
  EXPECT_EQ(status, 255);
  EXPECT_EQ(WithoutLocations(consoleHost_.terminal.Output()), Unhandled("Out of memory"));
  EXPECT_TRUE(consoleHost_.sound.Events().empty());
}

// The key prompt of the unhandled path needs a keyboard and a screen: both standard streams
// must be terminals.
TEST_F(ErrorTrapTest, TheKeyPromptOnlyWhenInputAndOutputAreTerminals) {
  const struct {
    bool input;
    bool output;
    bool prompt;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "input " << c.input << ", output " << c.output);
    platform::FakeConsoleHost caseHost;
    TextConsole console{caseHost.terminal, caseHost.keyboard, caseHost.clock, caseHost.sound,
                        TextConsole::Frames::kOnDemand};
    ErrorTrap trap{console, files_};
    caseHost.terminal.SetStandardInputIsTerminal(c.input);
    caseHost.terminal.SetStandardOutputIsTerminal(c.output);
    const int status = trap.Run([&]() -> uint8_t {
      console.ConsoleStart();
      trap.ArmErrorTrap();
      throw std::bad_alloc();
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(caseHost.keyboard.KeysRead(), c.prompt ? 1 : 0);
    EXPECT_EQ(caseHost.keyboard.Discards(), c.prompt ? 2 : 0);
    const std::string out = c.output ? ScreenText(console.Screen()) : caseHost.terminal.Output();
    EXPECT_EQ(out.find("Hit any key to return to system") != std::string::npos, c.prompt) << out;
  }
}

}  // namespace
}  // namespace varnox
