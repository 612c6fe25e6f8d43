// A monotonic clock and the means to sleep on it.
#pragma once

#include <chrono>

namespace varnox::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Time since an arbitrary start; never goes back.
  virtual std::chrono::nanoseconds Now() = 0;
  virtual void SleepFor(std::chrono::nanoseconds duration) = 0;
};

}  // namespace varnox::platform
