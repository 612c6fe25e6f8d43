// The monotonic clock of a Linux process.
#pragma once

#include "platform/clock.h"

namespace varnox::platform {

class PosixClock : public Clock {
 public:
  std::chrono::nanoseconds Now() override;
  // Sleeps the whole duration, also when signals arrive meanwhile.
  void SleepFor(std::chrono::nanoseconds duration) override;
};

}  // namespace varnox::platform
