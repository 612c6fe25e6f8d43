// The monotonic clock of a Linux process: the one clock of the host side, which the keyboard's
// waits and the signal handler read as well.
#pragma once

#include "platform/clock.h"

namespace varnox::platform {

namespace posix {

// Both may be called from a signal handler.
std::chrono::nanoseconds MonotonicNow();
// Sleeps until MonotonicNow() reaches `deadline`, also when signals arrive meanwhile.
void SleepUntil(std::chrono::nanoseconds deadline);

}  // namespace posix

class PosixClock : public Clock {
 public:
  std::chrono::nanoseconds Now() override;
  // Sleeps the whole duration, also when signals arrive meanwhile.
  void SleepFor(std::chrono::nanoseconds duration) override;
};

}  // namespace varnox::platform
