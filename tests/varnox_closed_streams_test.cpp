// The real program started without some of its standard descriptors and without a controlling
// terminal, as a careless service script may start it: the files it opens must not take the
// place of standard input or output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/scratch_files.h"
#include "tests/support/varnox_run.h"

namespace varnox::testing {
namespace {

// Runs "setsid sh -c 'exec varnox DEMO.CFG REDIRECTIONS'" in `directory` and gives its wait
// status; -1 when it did not end in time.
int RunDetached(const ScratchDirectory& directory, const std::string& redirections) {
  const std::string script = "exec \"$0\" DEMO.CFG " + redirections;
  const std::string path = directory.Path();
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setsid();
    if (chdir(path.c_str()) < 0) _exit(126);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl("/bin/sh", "sh", "-c", script.c_str(), VARNOX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

TEST(ClosedStandardStreams, TheOutputIsAsANormalRunLeavesIt) {
  ScratchDirectory normal;
  CopyShippedExample(normal);
  VarnoxRun run;
  run.arguments = {"DEMO.CFG"};
  ASSERT_EQ(RunVarnox(normal, run).status, ExitStatus::Code(0));
  const std::string expected = normal.ReadFile("FILES.ANS");
  ASSERT_FALSE(expected.empty());

  for (const char* redirections : {"<&- >&-", "<&- >&- 2>&-", ">&-", "<&-", "2>&-"}) {
    SCOPED_TRACE(redirections);
    ScratchDirectory dir;
    CopyShippedExample(dir);
    const int status = RunDetached(dir, redirections);
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.ReadFile("FILES.ANS"), expected);
    for (const char* name : kExampleFiles) EXPECT_EQ(dir.ReadFile(name), normal.ReadFile(name));
  }
}

}  // namespace
}  // namespace varnox::testing
