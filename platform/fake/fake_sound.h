// A speaker for tests: records every tone and silencing with the fake time it happened at.
#pragma once

#include <vector>

#include "platform/clock.h"
#include "platform/sound.h"

namespace varnox::platform {

class FakeSound : public Sound {
 public:
  struct Event {
    std::chrono::nanoseconds at;
    uint16_t divisor;  // 0 for a silencing
    std::chrono::nanoseconds duration;
    bool operator==(const Event&) const = default;
  };

  explicit FakeSound(Clock& clock) : clock_(clock) {}
  void Play(uint16_t divisor, std::chrono::nanoseconds duration) override;
  void Silence() override;
  const std::vector<Event>& Events() const { return events_; }

 private:
  Clock& clock_;
  std::vector<Event> events_;
};

}  // namespace varnox::platform
