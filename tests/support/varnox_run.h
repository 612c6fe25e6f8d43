// Runs the real varnox binary in a scratch directory the way a sysop would: standard input a
// terminal, standard output a file, a pipe or that terminal. A key is typed every so often, so
// that each four-second wait of a refusal or a report ends as soon as it begins.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"

namespace varnox::testing {

struct VarnoxRun {
  enum class Output { kFile, kPipe, kTerminal };

  std::vector<std::string> arguments;  // after the program name
  Output output = Output::kFile;
  std::optional<rlim_t> fileSizeLimit;
  int rows = 25;
  int columns = 80;
  bool typeKeys = true;
  // Standard error into the terminal, instead of a file of its own (which a file size limit
  // would cap too). With standard output a file or a pipe, VarnoxResult::err is then what the
  // terminal got, with LF line ends.
  bool errorToTerminal = false;
  // Standard output or error appended to this file of the run's directory (a shell's >>),
  // instead of a file of their own; the result's out or err is then empty.
  std::string appendOutputTo;
  std::string appendErrorTo;
};

struct VarnoxResult {
  ExitStatus status;
  std::string out;  // standard output, or everything sent to the terminal
  std::string err;  // standard error
};

// Runs varnox with `directory` as its working directory.
VarnoxResult RunVarnox(const ScratchDirectory& directory, const VarnoxRun& run);

// Every byte of the file at `relative` in the source tree, such as "examples/DEMO.CFG".
std::string SourceFile(const std::string& relative);

// The shipped example's files, in examples/; DEMO.CFG names the other two and FILES.ANS.
inline constexpr const char* kExampleFiles[] = {"DEMO.CFG", "FILES.TXT", "HEADER.TXT"};
// Copies them into `directory`.
void CopyShippedExample(ScratchDirectory& directory);

}  // namespace varnox::testing
