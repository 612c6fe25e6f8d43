/*
 * Play and Silence append to one list in call order, without waiting out durations.
 */
#include "platform/fake/fake_sound.h"

namespace varnox::platform {

void FakeSound::Play(uint16_t divisor, std::chrono::nanoseconds duration) {
  events_.push_back({clock_.Now(), divisor, duration});
}

void FakeSound::Silence() {
  events_.push_back({clock_.Now(), 0, {}});
}

}  // namespace varnox::platform
