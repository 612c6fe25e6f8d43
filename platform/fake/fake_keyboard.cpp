#include "platform/fake/fake_keyboard.h"

#include <algorithm>

namespace varnox::platform {

void FakeKeyboard::StartWatch(bool whole_run) {
  watching_ = true;
  whole_run_ = whole_run;
}

bool FakeKeyboard::BeginWait() {
  in_wait_ = true;
  ++waits_;
  wait_began_ = clock_.Now();
  return keys_visible_;
}

bool FakeKeyboard::WaitForKeyPress(std::chrono::nanoseconds timeout) {
  const auto now = clock_.Now();
  std::chrono::nanoseconds first = std::chrono::nanoseconds::max();
  for (auto press : presses_) {
    if (press > wait_began_) first = std::min(first, press);
  }
  if (first <= now) return true;
  if (first - now <= timeout) {
    clock_.Advance(first - now);
    return true;
  }
  clock_.Advance(timeout);
  return false;
}

void FakeKeyboard::EndWait() {
  in_wait_ = false;
}

int FakeKeyboard::KeysWaiting() {
  const auto now = clock_.Now();
  return static_cast<int>(std::count_if(presses_.begin(), presses_.end(), [&](auto press) {
    return press > consumed_until_ && press <= now;
  }));
}

void FakeKeyboard::DiscardKeys() {
  ++discards_;
  consumed_until_ = clock_.Now();
}

void FakeKeyboard::ReadKey() {
  ++keys_read_;
  consumed_until_ = clock_.Now();
}

}  // namespace varnox::platform
