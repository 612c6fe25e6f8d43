// A keyboard for tests: key presses happen at chosen times of a fake clock, and a wait moves
// that clock on to the first press after the wait began, or to its timeout.
#pragma once

#include <atomic>
#include <vector>

#include "platform/fake/fake_clock.h"
#include "platform/keyboard.h"

namespace varnox::platform {

class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}

  // A key press `delay` from now.
  void PressKeyAfter(std::chrono::nanoseconds delay) { presses_.push_back(clock_.Now() + delay); }
  void PressKeyNow() { PressKeyAfter({}); }
  // Whether key presses can be seen (a terminal in the foreground).
  void SetKeysVisible(bool visible) { keysVisible_ = visible; }

  void StartWatch(bool wholeRun) override;
  void EndWatch() override { watching_ = false; }
  void Resume() override { ++resumes_; }  // from the pacer's thread too
  bool BeginWait() override;
  bool WaitForKeyPress(std::chrono::nanoseconds timeout) override;
  void EndWait() override;
  void DiscardKeys() override;
  void ReadKey() override;

  bool Watching() const { return watching_; }
  bool WholeRun() const { return wholeRun_; }
  bool InWait() const { return inWait_; }
  // Key presses made and not yet read or thrown away.
  int KeysWaiting();
  int KeysRead() const { return keysRead_; }
  int Discards() const { return discards_; }
  int Resumes() const { return resumes_; }

 private:
  FakeClock& clock_;
  std::vector<std::chrono::nanoseconds> presses_;
  std::chrono::nanoseconds waitBegan_{};
  std::chrono::nanoseconds consumedUntil_{};
  bool keysVisible_ = true;
  bool watching_ = false;
  bool wholeRun_ = false;
  bool inWait_ = false;
  int keysRead_ = 0;
  int discards_ = 0;
  std::atomic<int> resumes_{0};
};

}  // namespace varnox::platform
