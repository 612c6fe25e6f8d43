// The real program under an address-space limit, as "prlimit --as" sets it, from the lowest at
// which its main runs at all to one at which it finishes the shipped example: it never aborts.
// Where memory runs out before an exception can be thrown, the run ends with status 7 and a
// fixed line on standard error, the terminal as it found it. Not in a sanitizer build: the
// sanitizers cannot start under such limits.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/varnox_run.h"
#include "tests/support/whole_file.h"

namespace varnox::testing {
namespace {

#if !defined(VARNOX_SANITIZE)

using namespace std::chrono_literals;

constexpr rlim_t kPage = 4096;
constexpr char kOutOfMemoryLine[] = "varnox: error 7: Out of memory\n";

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

struct LimitedRun {
  ExitStatus status;
  std::string err;
  bool terminalAsItWas = false;
};

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override { CopyShippedExample(dir_); }

  // The shipped example in a terminal, with at most `limit` bytes of address space.
  LimitedRun RunWithin(rlim_t limit) {
    PtyOptions options;
    options.argv = {VARNOX_BINARY, "DEMO.CFG"};
    options.workingDirectory = dir_.Path();
    options.errorPath = errors_.Path("err.txt");
    options.addressSpaceLimit = limit;
    PtySession session(options);
    const termios before = session.TerminalSettings();
    LimitedRun run;
    const std::optional<ExitStatus> status = session.WaitForExit(20s);
    run.status = status.value_or(ExitStatus::Signal(0));
    run.err = ReadWholeFile(options.errorPath);
    run.terminalAsItWas = SameSettings(session.TerminalSettings(), before);
    return run;
  }

  // The dynamic loader of a program that cannot even be mapped ends it with 127.
  static bool MainRan(const LimitedRun& run) { return run.status != ExitStatus::Code(127); }

  ScratchDirectory dir_;
  ScratchDirectory errors_;  // apart from the run's directory, which must hold only the example
};

TEST_F(OutOfMemory, FromTheLowestLimitAtWhichMainRunsTheRunNeverAborts) {
  // The lowest limit at which main runs, by bisection in pages: it moves with the build and the
  // host's libraries, so it is found again on every run.
  rlim_t low = 256 * kPage;                        // main never runs here
  rlim_t high = 64 * 1024 * 1024 / kPage * kPage;  // and always here
  ASSERT_FALSE(MainRan(RunWithin(low)));
  ASSERT_TRUE(MainRan(RunWithin(high)));
  while (high - low > kPage) {
    const rlim_t middle = (low + high) / 2 / kPage * kPage;
    (MainRan(RunWithin(middle)) ? high : low) = middle;
  }
  std::printf("main runs from an address space of %ju bytes\n", static_cast<uintmax_t>(high));

  const LimitedRun lowest = RunWithin(high);
  EXPECT_EQ(lowest.status, ExitStatus::Code(7));
  EXPECT_EQ(lowest.err, kOutOfMemoryLine);
  EXPECT_TRUE(lowest.terminalAsItWas);

  // Page by page from there: every run ends with a status of its own (7 for memory that ran
  // out, the example's 0 once there is enough), never by a signal, until the example finishes.
  int finished = 0;
  for (rlim_t limit = high; finished < 3 && limit < high + 1024 * kPage; limit += kPage) {
    SCOPED_TRACE("address space " + std::to_string(limit));
    const LimitedRun run = RunWithin(limit);
    ASSERT_TRUE(run.status.exited) << run.status << "\n" << run.err;
    EXPECT_TRUE(run.status.code == 0 || run.status.code == 7) << run.status << "\n" << run.err;
    EXPECT_TRUE(run.terminalAsItWas);
    if (run.status.code == 0) ++finished;
  }
  EXPECT_EQ(finished, 3) << "the example never finished";
}

#endif

}  // namespace
}  // namespace varnox::testing
