// The pseudo-terminal helper itself, with the shell as the program.
#include "tests/support/pty_session.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/support/scratch_files.h"

namespace varnox::testing {
namespace {

using namespace std::chrono_literals;
// Shorter than the 100 seconds the scripts below sleep, so a sleeping shell does not end by itself
// within one wait.
constexpr auto kPatience = 20s;

PtyOptions Shell(const std::string& script) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", script};
  return options;
}

TEST(PtySession, StandardStreamsAreTheTerminalOfTheGivenSize) {
  PtySession session(
      Shell("stty size; test -t 0 && test -t 1 && echo both; read key; echo got $key"));
  // The size is printed before this word, so once it has arrived the size can be looked for as
  // well.
  ASSERT_TRUE(session.ReadUntil("both", kPatience));
  EXPECT_NE(session.Output().find("25 80"), std::string::npos);
  // The terminal is still in line mode, where the shell's read gets nothing until the newline.
  session.Write("x\n");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_NE(session.Output().find("got x"), std::string::npos);
}

TEST(PtySession, ExitStatusAndSignals) {
  PtySession exits(Shell("exit 7"));
  EXPECT_EQ(exits.WaitForExit(kPatience), ExitStatus::Code(7));
  PtySession killed(Shell("echo up; sleep 100"));
  // Shows that the shell is running its script before the signal is sent.
  ASSERT_TRUE(killed.ReadUntil("up", kPatience));
  killed.Signal(SIGTERM);
  EXPECT_EQ(killed.WaitForExit(kPatience), ExitStatus::Signal(SIGTERM));
}

TEST(PtySession, OutputToAFileWithASizeLimit) {
  ScratchDirectory directory;
  // With XFSZ ignored, a write past the limit fails with an error instead of killing head. Its
  // status goes to standard error, since standard output is the file, and the final echo makes the
  // shell itself exit with 0.
  PtyOptions options = Shell("trap '' XFSZ; head -c 5000 /dev/zero; echo status $? >&2");
  options.output = PtyOptions::Output::kFile;
  options.outputPath = directory.Path("out");
  options.fileSizeLimit = 1000;
  PtySession session(options);
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
  EXPECT_EQ(std::filesystem::file_size(options.outputPath), 1000u);
  EXPECT_NE(session.Output().find("status 1"), std::string::npos);  // failed, not killed
}

TEST(PtySession, OutputToAPipe) {
  PtyOptions options = Shell("printf 'through the pipe'");
  options.output = PtyOptions::Output::kPipe;
  PtySession session(options);
  EXPECT_EQ(session.ReadPipe(kPatience), "through the pipe");
  EXPECT_EQ(session.WaitForExit(kPatience), ExitStatus::Code(0));
}

TEST(PtySession, SettingsAndPendingInput) {
  // Without icanon, input is available before a newline; without echo, it does not come back as
  // output. The word is printed after stty, so both settings hold once it is seen.
  PtySession session(Shell("stty -echo -icanon; echo ready; sleep 100"));
  ASSERT_TRUE(session.ReadUntil("ready", kPatience));
  EXPECT_EQ(session.TerminalSettings().c_lflag & (ECHO | ICANON), 0u);
  // The script does not read its input, so these bytes stay queued in the terminal.
  session.Write("left");
  std::string pending;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The four bytes may arrive in pieces, so they are gathered until complete or until the deadline
  // ends the loop.
  while (pending.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    session.ReadFor(5ms);
    pending += session.TakePendingInput();
  }
  EXPECT_EQ(pending, "left");
}

}  // namespace
}  // namespace varnox::testing
