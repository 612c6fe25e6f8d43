/*
 * Replays scheduled presses on the fake clock: BeginWait marks a start, WaitForKeyPress advances
 * time, and reading or discarding moves a mark that KeysWaiting counts from.
 */
#include "platform/fake/fake_keyboard.h"

#include <algorithm>

namespace varnox::platform {

void FakeKeyboard::StartWatch(bool wholeRun) {
  watching_ = true;
  wholeRun_ = wholeRun;
}

bool FakeKeyboard::BeginWait() {
  inWait_ = true;
  waitBegan_ = clock_.Now();
  return keysVisible_;
}

bool FakeKeyboard::WaitForKeyPress(std::chrono::nanoseconds timeout) {
  const auto now = clock_.Now();
  std::chrono::nanoseconds first = std::chrono::nanoseconds::max();
  // A press at the very moment the wait began does not count; presses already consumed are not
  // excluded here.
  for (auto press : presses_) {
    if (press > waitBegan_) first = std::min(first, press);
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
  inWait_ = false;
}

int FakeKeyboard::KeysWaiting() {
  const auto now = clock_.Now();
  return static_cast<int>(std::count_if(presses_.begin(), presses_.end(), [&](auto press) {
    return press > consumedUntil_ && press <= now;
  }));
}

void FakeKeyboard::DiscardKeys() {
  ++discards_;
  consumedUntil_ = clock_.Now();
}

void FakeKeyboard::ReadKey() {
  ++keysRead_;
  // Takes every press up to now, so one read with two keys waiting leaves none.
  consumedUntil_ = clock_.Now();
}

}  // namespace varnox::platform
