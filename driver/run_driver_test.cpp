/*
 * Runs the whole program against fake devices and checks how it refuses a missing argument or a
 * missing file. The fakes belong to the fixture and live through all the cases of a test, so
 * output and clock time are measured as differences from the start of each case.
 */
#include "driver/run_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_console_host.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_standard_streams.h"

namespace varnox {
namespace {

using namespace std::chrono_literals;

// Whole runs of the program on an in-memory disk, standard output redirected, time faked.
class RunDriverTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments) {
    consoleHost_.terminal.SetStandardOutputIsTerminal(false);
    arguments.insert(arguments.begin(), "varnox");
    // Console and file table are built anew for each run, while the fakes beneath them carry over.
    TextConsole console{consoleHost_.terminal, consoleHost_.keyboard, consoleHost_.clock,
                        consoleHost_.sound, TextConsole::Frames::kOnDemand};
    LineFileTable files(host_);
    return RunVarnox(console, files, host_, streams_, arguments);
  }

  platform::FakeConsoleHost consoleHost_;
  platform::FakeFileSystem host_;
  platform::FakeStandardStreams streams_;
};

// A refusal waits four seconds for nobody, or until a key is pressed.
TEST_F(RunDriverTest, ARefusalWaitsFourSecondsOrForAKey) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::chrono::nanoseconds> key;
    std::string message;
  } cases[] = {
      {{}, std::nullopt, "Usage: VARNOX <Config File>"},
      {{"no.cfg"}, std::nullopt, "NO.CFG Not Found!"},
      {{"no.cfg"}, 1500ms, "NO.CFG Not Found!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto start = consoleHost_.clock.Now();
    // Scheduled before the run starts, so the delay counts from the same moment as the measured
    // start.
    if (c.key) consoleHost_.keyboard.PressKeyAfter(*c.key);
    const size_t before = consoleHost_.terminal.Output().size();
    EXPECT_EQ(Run(c.arguments), c.arguments.empty() ? 2 : 53);
    const std::string out = consoleHost_.terminal.Output().substr(before);
    // The 5 covers the bell, the CR LF before the message and the CR LF after it: 1 + 2 + 2.
    EXPECT_EQ(out.substr(out.size() - c.message.size() - 5), "\x07\r\n" + c.message + "\r\n");
    const auto waited = consoleHost_.clock.Now() - start;
    if (c.key) {
      EXPECT_EQ(waited, *c.key);
    } else {
      EXPECT_GE(waited, 4s);
      // The upper bound leaves room for a wait counted in whole clock ticks.
      EXPECT_LT(waited, 4s + 60ms);
    }
  }
}

}  // namespace
}  // namespace varnox
