/*
 * Holds the time as a number behind a mutex, so a sleep returns at once and just moves it on.
 */
#include "platform/fake/fake_clock.h"

namespace varnox::platform {

std::chrono::nanoseconds FakeClock::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

void FakeClock::SleepFor(std::chrono::nanoseconds duration) {
  std::lock_guard lock(mutex_);
  // Zero or a negative duration must not turn the clock back.
  if (duration > std::chrono::nanoseconds::zero()) now_ += duration;
}

void FakeClock::Advance(std::chrono::nanoseconds duration) {
  std::lock_guard lock(mutex_);
  now_ += duration;
}

}  // namespace varnox::platform
