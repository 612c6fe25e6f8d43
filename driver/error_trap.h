// The error trap and the end of the run.
//
// Every raised error of the run reaches Run's handler. The first one, while the trap is armed and
// neither handling nor ending, gets the report: a tone, "Error #n Has Occured!" with its hint, a
// four-second wait, then ProgramEnd. Any other (an error while reporting, or while ProgramEnd
// closes the files) takes the unhandled path: its message and location written to standard
// output, exit status 255. Every run ends through ProgramEnd, which unwinds to Run's caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "services/errors.h"
#include "services/line_files.h"
#include "services/text_console.h"

namespace varnox {

class ErrorTrap {
 public:
  ErrorTrap(TextConsole& console, LineFileTable& files) : console_(console), files_(files) {}

  // Runs the whole run, `body`, which ends by calling ProgramEnd or by raising. Returns the
  // process exit status: 0 for every ordinary end, 255 after the unhandled path.
  int Run(const std::function<void()>& body);

  void ArmErrorTrap();
  uint16_t ErrorNumber() const { return errorNumber_; }

  // Closes every line file, gives the console back and ends the run. Does not return.
  [[noreturn]] void ProgramEnd();

 private:
  [[noreturn]] void TakeError(const RaisedError& error);
  [[noreturn]] void Report();
  [[noreturn]] void UnhandledPath(std::string_view message, const RaiseSite& where);
  void WriteUnhandledReport(std::string_view message, const RaiseSite& where);
  [[noreturn]] void EndRun();
  void KeyPrompt();

  TextConsole& console_;
  LineFileTable& files_;
  bool armed_ = false;
  bool handling_ = false;
  bool ending_ = false;
  bool unhandled_ = false;
  uint16_t errorNumber_ = 0;
  uint8_t exitStatus_ = 0;
};

}  // namespace varnox
