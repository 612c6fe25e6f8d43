// The keyboard of the controlling terminal: notice of key presses without consuming them, and
// the few reads that the end of a failed run needs.
#pragma once

#include <chrono>

namespace varnox::platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // The key watch, from program start to end. While it is on, the interrupt, quit and suspend
  // signals are ignored. With `whole_run`, the terminal is put in key mode (no line editing, no
  // echo, Ctrl-C, Ctrl-\, Ctrl-Z and Ctrl-S as plain keys) for the whole watch; otherwise only
  // during each wait, so that a program sharing the terminal keeps its modes in between.
  // EndWatch puts back the terminal's settings and the signals' earlier handling.
  virtual void StartWatch(bool wholeRun) = 0;
  virtual void EndWatch() = 0;
  // The process was stopped and has gone on in the terminal's foreground, where meanwhile the
  // shell put its own settings: a watch for the whole run puts key mode back. May be called from
  // another thread than the one that waits.
  virtual void Resume() = 0;

  // One wait for a key. BeginWait marks the moment: only key presses after it count. It
  // returns false when no key press can be seen at all (no terminal, or the process is not in
  // the terminal's foreground). WaitForKeyPress returns true as soon as a key press after the
  // mark is seen, false when `timeout` ran out first; the key stays unread.
  virtual bool BeginWait() = 0;
  virtual bool WaitForKeyPress(std::chrono::nanoseconds timeout) = 0;
  virtual void EndWait() = 0;

  // Throws away the key presses already waiting to be read.
  virtual void DiscardKeys() = 0;
  // Reads one key press, without echo; returns at once when there is no keyboard to read.
  virtual void ReadKey() = 0;
};

}  // namespace varnox::platform
