// A program run as a child process with an environment of the test's choosing, its standard
// input given and its standard output and error kept.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace varnox::testing {

struct ChildRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string workingDirectory;   // empty: the test's own
  // "NAME=VALUE" each; empty: the test's own environment.
  std::vector<std::string> environment;
  std::string input;  // standard input's bytes
  // In a process group of its own, so that a signal may be sent to its whole group.
  bool ownProcessGroup = false;
};

struct ChildResult {
  int status = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

class ScratchDirectory;

// A program started and left running until Finish: its process id is there for a signal.
class RunningChild {
 public:
  explicit RunningChild(const ChildRun& run);
  ~RunningChild();  // a child not finished is killed
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the program's end (a program still running after a minute is killed, and its
  // status tells it).
  ChildResult Finish();

 private:
  std::unique_ptr<ScratchDirectory> streams_;  // its standard input, output and error
  pid_t pid_ = -1;
};

// Runs the program to its end, as RunningChild's Finish waits for it.
ChildResult RunChild(const ChildRun& run);

}  // namespace varnox::testing
