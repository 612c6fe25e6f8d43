// The terminal on standard output of a Linux process. Its session and restore bytes belong to
// the console owner, which holds the whole way out of a run.
#pragma once

#include "platform/posix/posix_console.h"
#include "platform/terminal.h"

namespace varnox::platform {

class PosixTerminal : public Terminal {
 public:
  // `console` must outlive the terminal.
  explicit PosixTerminal(PosixConsole& console) : console_(console) {}

  bool StandardOutputIsTerminal() override;
  bool StandardInputIsTerminal() override;
  void Write(std::string_view bytes) override;
  TerminalSize Size() override;
  bool TakeResize() override;
  bool TakeResumed() override;
  void BeginSession(bool watchScreen) override;
  void EndSession() override;
  void SetEmergencyRestore(std::string_view bytes) override;
  void BeginWriterThread() override;

 private:
  PosixConsole& console_;
};

}  // namespace varnox::platform
