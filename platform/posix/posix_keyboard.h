// The keyboard of the controlling terminal of a Linux process. A key press is seen as the
// growth of the terminal's input queue, without reading it, so the key stays for the next
// reader. A modifier key pressed alone sends nothing to a terminal and cannot be seen.
#pragma once

#include <signal.h>
#include <termios.h>

#include <mutex>
#include <optional>

#include "platform/keyboard.h"

namespace varnox::platform {

class PosixKeyboard : public Keyboard {
 public:
  PosixKeyboard() = default;
  ~PosixKeyboard() override;
  PosixKeyboard(const PosixKeyboard&) = delete;
  PosixKeyboard& operator=(const PosixKeyboard&) = delete;

  void StartWatch(bool whole_run) override;
  void EndWatch() override;
  void Resume() override;
  bool BeginWait() override;
  bool WaitForKeyPress(std::chrono::nanoseconds timeout) override;
  void EndWait() override;
  void DiscardKeys() override;
  void ReadKey() override;

 private:
  bool InForeground() const;
  int QueuedBytes() const;
  // With mutex_ held: puts the terminal in key mode, keeping its settings to put back; false
  // when it cannot.
  bool EnterKeyModeLocked();
  // The same for one wait or one key read; `entered` tells whether its end must leave key mode
  // again (it was not in force, and is not kept for the whole run).
  bool EnterKeyModeForNow(bool& entered);
  void LeaveKeyMode();

  // Guards the key mode: a resume changes it from the screen's thread.
  std::mutex mutex_;
  bool keepKeyMode_ = false;  // the watch holds key mode for the whole run

  bool watching_ = false;
  int fd_ = -1;
  bool ownsFd_ = false;
  std::optional<termios> savedSettings_;  // present while key mode is in force
  bool keyModeForWait_ = false;
  int queuedAtMark_ = 0;
  struct sigaction previousInt_ {};
  struct sigaction previousQuit_ {};
  struct sigaction previousTstp_ {};
};

}  // namespace varnox::platform
