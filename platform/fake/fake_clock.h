// A clock for tests: time moves only when the code under test sleeps or the test advances it.
#pragma once

#include <mutex>

#include "platform/clock.h"

namespace varnox::platform {

class FakeClock : public Clock {
 public:
  std::chrono::nanoseconds Now() override;
  void SleepFor(std::chrono::nanoseconds duration) override;
  void Advance(std::chrono::nanoseconds duration);

 private:
  std::mutex mutex_;
  std::chrono::nanoseconds now_{std::chrono::seconds(1000)};
};

}  // namespace varnox::platform
