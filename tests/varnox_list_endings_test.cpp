// How the real varnox-list ends when its run cannot end as asked, by the rules varnox keeps: a
// standard output closed at the start takes no list, a file size limit is a failed write, and
// a signal ends the run by that signal after removing the output's new file; an output on a
// kernel's pseudo file system is never begun. In every case the folder is left as it was.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"

namespace varnox::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kTimeout{20000};
const std::string kLastNight = "last night's list\r\n";

// Whether a new file of the output is there under its hidden name.
bool HiddenFileThere(const ScratchDirectory& dir) {
  for (const std::string& name : dir.Names()) {
    if (name.starts_with(".O.TXT.")) return true;
  }
  return false;
}

TEST(VarnoxListEndings, EachEndIsToldAndLeavesTheFolderAsItWas) {
  ScratchDirectory dir;
  dir.MakeDirectory("area");
  dir.WriteFile("area/A.ZIP", "a");
  // Each of its many entries for one file is a warning on standard error, which the test does
  // not read until it has sent its signal: the run waits on a full terminal, with the list's new
  // file made.
  dir.MakeDirectory("held");
  std::string entries;
  for (int line = 0; line < 3000; ++line) entries += "A.ZIP The same file once more\r\n";
  dir.WriteFile("held/FILES.BBS", entries);
  dir.WriteFile("held/A.ZIP", "a");
  dir.WriteFile("O.TXT", kLastNight);

  const std::string closed = "Bad file descriptor";
  const struct {
    std::vector<std::string> arguments;
    bool closedOutput;
    std::optional<rlim_t> fileSizeLimit;
    int signal;         // sent once the new file is there; without one, the run ends with 1
    std::string error;  // on the terminal, after "varnox-list: "
  } cases[] = {
      {{"area"}, true, {}, 0, "standard output: " + closed + "; no list was made"},
      {{"--help"}, true, {}, 0, "write error: " + closed},
      {{"--version"}, true, {}, 0, "write error: " + closed},
      {{"-o", "O.TXT", "area"},
       false,
       600,
       0,
       "O.TXT: the file size limit is reached; no list was made"},
      {{"-o", "O.TXT", "held"}, false, {}, SIGTERM, ""},
      {{"-o", "O.TXT", "held"}, false, {}, SIGHUP, ""},
      {{"-o", "O.TXT", "held"}, false, {}, SIGINT, ""},
      // Not writable even by root: nothing can change, should the refusal fail.
      {{"-o", "/proc/version", "area"},
       false,
       {},
       0,
       "/proc/version: the output is on proc, a kernel's pseudo file system; no list was made"},
  };
  const std::vector<std::string> before = dir.Names();
  for (const auto& c : cases) {
    PtyOptions options;
    options.argv = {VARNOX_LIST_BINARY};
    std::string shown = "varnox-list";
    for (const std::string& argument : c.arguments) {
      options.argv.push_back(argument);
      shown += " " + argument;
    }
    SCOPED_TRACE(shown + (c.closedOutput ? " >&-" : "") +
                 (c.signal != 0 ? std::string(", then ") + strsignal(c.signal) : ""));
    options.workingDirectory = dir.Path();
    options.output = c.closedOutput ? PtyOptions::Output::kClosed : PtyOptions::Output::kTerminal;
    options.fileSizeLimit = c.fileSizeLimit;
    // The file system's unnamed files would leave nothing to remove.
    options.noUnnamedFiles = true;
    PtySession session(options);
    if (c.signal != 0) {
      const auto deadline = std::chrono::steady_clock::now() + kTimeout;
      while (!HiddenFileThere(dir) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
      }
      ASSERT_TRUE(HiddenFileThere(dir));
      session.Signal(c.signal);
    }
    EXPECT_EQ(session.WaitForExit(kTimeout),
              c.signal != 0 ? ExitStatus::Signal(c.signal) : ExitStatus::Code(1));
    if (c.error.empty()) {
      EXPECT_EQ(session.Output().find("varnox-list: O.TXT"), std::string::npos) << session.Output();
    } else {
      EXPECT_NE(session.Output().find("varnox-list: " + c.error + "\r\n"), std::string::npos)
          << session.Output();
    }
    EXPECT_EQ(dir.Names(), before);
    EXPECT_EQ(dir.ReadFile("O.TXT"), kLastNight);
  }
}

}  // namespace
}  // namespace varnox::testing
