// The error trap and the end of the run.
//
// Every raised error of the run reaches Run's handler. The first one, while the trap is armed and
// neither handling nor ending, gets the report: a tone, "Error #n Has Occured!" with its hint, a
// four-second wait, then ProgramEnd, and the run's exit status is the error's number. Any other
// (an error while reporting, or while ProgramEnd closes the files) takes the unhandled path: its
// message and location written to standard output, exit status 255. Every run ends through
// ProgramEnd, whose status Run returns to its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "services/console/text_console.h"
#include "services/files/line_files.h"
#include "services/text/errors.h"

namespace varnox {

class Diagnostics;

class ErrorTrap {
 public:
  // `diagnostics`, when given, is told of each error taken and of the run's end.
  ErrorTrap(TextConsole& console, LineFileTable& files, Diagnostics* diagnostics = nullptr)
      : console_(console), files_(files), diagnostics_(diagnostics) {}

  // Runs the whole run, `body`, which returns the status of a run that ends in order, or
  // raises; then ends the run. Returns the process exit status: the body's, the error's number
  // after the trap's report, 255 after the unhandled path.
  int Run(const std::function<uint8_t()>& body);

  void ArmErrorTrap();
  uint16_t ErrorNumber() const { return errorNumber_; }

 private:
  // What the trap caught: a raised error, or memory running out (as error 7 where it ran out).
  struct Caught {
    RaisedError error;
    bool raised;  // only a raised error can be taken by the trap
  };

  // The one catch ladder: runs `work` and returns what it threw, if anything. A raised error's
  // number becomes the trap's error number. `here` stands for where memory ran out, which a
  // std::bad_alloc does not tell.
  template <typename Work>
  std::optional<Caught> Catch(RaiseSite here, Work work);
  // Each of these ends the run and returns its exit status.
  int TakeError(const Caught& error);
  int Report();
  // Closes every line file, gives the console back and ends the run with `status` (unless the
  // unhandled path takes a failing close).
  int ProgramEnd(uint8_t status);
  int UnhandledPath(const Caught& error);
  int EndRun();
  void WriteUnhandledReport(const Caught& error);
  void KeyPrompt();

  TextConsole& console_;
  LineFileTable& files_;
  Diagnostics* diagnostics_;
  bool armed_ = false;
  bool handling_ = false;
  bool ending_ = false;
  bool unhandled_ = false;
  uint16_t errorNumber_ = 0;
  uint8_t exitStatus_ = 0;
};

}  // namespace varnox
