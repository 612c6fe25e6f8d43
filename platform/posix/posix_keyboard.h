// The keyboard of the controlling terminal of a Linux process. A key press is seen as the
// growth of the terminal's input queue, without reading it, so the key stays for the next
// reader. A modifier key pressed alone sends nothing to a terminal and cannot be seen. The
// terminal's settings and the signals of the watch belong to the console owner, which holds the
// whole way out of a run.
#pragma once

#include "platform/keyboard.h"
#include "platform/posix/posix_console.h"

namespace varnox::platform {

class PosixKeyboard : public Keyboard {
 public:
  // `console` must outlive the keyboard.
  explicit PosixKeyboard(PosixConsole& console) : console_(console) {}
  ~PosixKeyboard() override;
  PosixKeyboard(const PosixKeyboard&) = delete;
  PosixKeyboard& operator=(const PosixKeyboard&) = delete;

  void StartWatch(bool wholeRun) override;
  void EndWatch() override;
  void Resume() override;
  bool BeginWait() override;
  bool WaitForKeyPress(std::chrono::nanoseconds timeout) override;
  void EndWait() override;
  void DiscardKeys() override;
  void ReadKey() override;

 private:
  int QueuedBytes() const;

  PosixConsole& console_;
  bool watching_ = false;
  bool keyModeForWait_ = false;  // this wait's end leaves key mode again
  int queuedAtMark_ = 0;
};

}  // namespace varnox::platform
