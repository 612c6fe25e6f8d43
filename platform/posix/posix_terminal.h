// The terminal on standard output of a Linux process.
#pragma once

#include "platform/terminal.h"

namespace varnox::platform {

class PosixTerminal : public Terminal {
 public:
  bool StandardOutputIsTerminal() override;
  bool StandardInputIsTerminal() override;
  void Write(std::string_view bytes) override;
  TerminalSize Size() override;
  bool TakeResize() override;
  bool TakeResumed() override;
  void BeginSession(bool watch_screen) override;
  void EndSession() override;
  void SetEmergencyRestore(std::string_view bytes) override;
};

}  // namespace varnox::platform
