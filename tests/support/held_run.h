// A run of the real program held in the middle of a long list with its files open: nobody reads
// the pipe of its standard output once its first area is shown, so it waits on a full pipe
// until Finish reads it, or until a signal ends it.
#pragma once

#include <chrono>
#include <string>

#include "tests/support/cp437_text.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_files.h"
#include "tests/support/varnox_run.h"

namespace varnox::testing {

// Many small areas: what a run shows of them is many times what its standard output's pipe
// holds.
inline std::string LongList() {
  std::string list = Cp437Lines({"preamble"});
  for (int area = 1; area <= 2000; ++area) {
    list += Cp437Lines({" ┌──┐", " │ Area     │ Area " + std::to_string(area) + " │", " └──┘", ""});
  }
  return list + Cp437Lines({"  " + Repeated(30, "─"), "2", "3", "║ 4 ║", "5", "6"});
}

class HeldRun {
 public:
  static constexpr std::chrono::milliseconds kTimeout{20000};

  // `noUnnamedFiles`: the output's new file takes a hidden name (PtyOptions::noUnnamedFiles).
  HeldRun(const ScratchDirectory& directory, const std::string& config, bool noUnnamedFiles = false)
      : session_([&] {
          PtyOptions options;
          options.argv = {VARNOX_BINARY, config};
          options.workingDirectory = directory.Path();
          options.output = PtyOptions::Output::kPipe;
          options.pipeCapacity = 4096;
          options.noUnnamedFiles = noUnnamedFiles;
          return options;
        }()) {
    held_ = session_.ReadPipeUntil("Current Area: ", kTimeout);
  }

  bool Held() const { return held_; }

  VarnoxResult Finish() {
    VarnoxResult result;
    result.out = session_.ReadPipe(kTimeout);
    if (const auto status = session_.WaitForExit(kTimeout)) result.status = *status;
    return result;
  }

  // Ends it by `signal_number`; its status.
  ExitStatus Kill(int signalNumber) {
    session_.Signal(signalNumber);
    return Finish().status;
  }

 private:
  PtySession session_;
  bool held_ = false;
};

}  // namespace varnox::testing
