// The console's tone: the PC speaker's arithmetic of durations in clock ticks and pitches as
// timer divisors, played while the program goes on.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"
#include "platform/sound.h"

namespace varnox {

// The sound timer runs 32 times as fast as the clock tick: 2048 periods of the PC's
// 1193180 Hz timer clock, about 582.6 Hz.
constexpr int64_t kTimerClockHz = 1193180;
constexpr int64_t kTimerClocksPerSoundPeriod = 2048;
std::chrono::nanoseconds SoundPeriods(int64_t periods);

// The sound-timer periods a tone of `duration` clock ticks lasts: 33 for each tick, 0 for none.
// Raises 5 for a negative duration or one that rounds to more than 65535.
int32_t ToneSoundPeriods(float duration);
// The timer divisor that gives `frequency` Hz; 0 for a silent pause (frequency 0). Raises 5
// unless the frequency is 0 or 37 to 32767.
uint16_t ToneDivisor(int16_t frequency);

class ConsoleSound {
 public:
  ConsoleSound(platform::Clock& clock, platform::Sound& sound) : clock_(clock), sound_(sound) {}

  // Starts a tone and returns at once; a tone still sounding is first let run to its last
  // period. A duration of 0 silences the tone sounding.
  void Tone(int16_t frequency, float duration);
  // Returns once no tone is sounding.
  void WaitForSilence();
  // Cuts off the tone sounding.
  void Silence();
  bool Sounding();

 private:
  platform::Clock& clock_;
  platform::Sound& sound_;
  bool sounding_ = false;
  std::chrono::nanoseconds toneEnd_{};
};

}  // namespace varnox
