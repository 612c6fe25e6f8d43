// A program run as a child process with an environment of the test's choosing, its standard
// input given and its standard output and error kept.
#pragma once

#include <string>
#include <vector>

namespace varnox::testing {

struct ChildRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string workingDirectory;   // empty: the test's own
  // "NAME=VALUE" each; empty: the test's own environment.
  std::vector<std::string> environment;
  std::string input;  // standard input's bytes
};

struct ChildResult {
  int status = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Waits for the program's end (a program still running after a minute is killed, and its
// status tells it).
ChildResult RunChild(const ChildRun& run);

}  // namespace varnox::testing
