// A terminal for tests: keeps everything written to standard output, and can be told to be a
// file, to fail its writes, or to have been resized.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/terminal.h"

namespace varnox::platform {

class FakeTerminal : public Terminal {
 public:
  // Standard output is a terminal unless set otherwise.
  void SetStandardOutputIsTerminal(bool is_terminal) { output_is_terminal_ = is_terminal; }
  void SetStandardInputIsTerminal(bool is_terminal) { input_is_terminal_ = is_terminal; }
  void SetFailWrites(bool fail) { fail_writes_ = fail; }
  void Resize(TerminalSize size);
  // As if the process had been stopped and continued in the foreground.
  void Resume();

  bool StandardOutputIsTerminal() override { return output_is_terminal_; }
  bool StandardInputIsTerminal() override { return input_is_terminal_; }
  void Write(std::string_view bytes) override;
  TerminalSize Size() override;
  bool TakeResize() override;
  bool TakeResumed() override;
  void BeginSession(bool watch_screen) override;
  void EndSession() override;
  void SetEmergencyRestore(std::string_view bytes) override;

  // Everything written, and each write on its own.
  std::string Output();
  std::vector<std::string> Writes();
  std::string EmergencyRestore();
  bool InSession() const { return in_session_; }
  bool WatchingResize() const { return watch_resize_; }

 private:
  std::mutex mutex_;
  bool output_is_terminal_ = true;
  bool input_is_terminal_ = true;
  bool fail_writes_ = false;
  bool resized_ = false;
  bool resumed_ = false;
  bool in_session_ = false;
  bool watch_resize_ = false;
  TerminalSize size_;
  std::vector<std::string> writes_;
  std::string emergency_;
};

}  // namespace varnox::platform
