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
    consoleHost.terminal.SetStandardOutputIsTerminal(false);
    arguments.insert(arguments.begin(), "varnox");
    TextConsole console{consoleHost.terminal, consoleHost.keyboard, consoleHost.clock,
                        consoleHost.sound, TextConsole::Frames::kOnDemand};
    LineFileTable files(host);
    return RunVarnox(console, files, host, streams, arguments);
  }

  platform::FakeConsoleHost consoleHost;
  platform::FakeFileSystem host;
  platform::FakeStandardStreams streams;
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
    const auto start = consoleHost.clock.Now();
    if (c.key) consoleHost.keyboard.PressKeyAfter(*c.key);
    const size_t before = consoleHost.terminal.Output().size();
    EXPECT_EQ(Run(c.arguments), c.arguments.empty() ? 2 : 53);
    const std::string out = consoleHost.terminal.Output().substr(before);
    EXPECT_EQ(out.substr(out.size() - c.message.size() - 5), "\x07\r\n" + c.message + "\r\n");
    const auto waited = consoleHost.clock.Now() - start;
    if (c.key) {
      EXPECT_EQ(waited, *c.key);
    } else {
      EXPECT_GE(waited, 4s);
      EXPECT_LT(waited, 4s + 60ms);
    }
  }
}

}  // namespace
}  // namespace varnox
