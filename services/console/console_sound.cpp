/*
 * Turns a duration and a frequency into sound-timer periods and a divisor, starts the tone and
 * notes when it will end. `toneEnd_` has meaning only while `sounding_` is true, and that flag
 * goes stale as time passes, so the other methods ask through Sounding(), which checks the clock
 * first.
 */
#include "services/console/console_sound.h"

#include <algorithm>
#include <cmath>

#include "services/text/errors.h"

namespace varnox {

namespace {

constexpr int32_t kMaxCount = 65535;

}  // namespace

std::chrono::nanoseconds SoundPeriods(int64_t periods) {
  // Multiplying first keeps the fraction, and 65535 periods still fit in 64 bits.
  return std::chrono::nanoseconds(periods * kTimerClocksPerSoundPeriod * 1'000'000'000 /
                                  kTimerClockHz);
}

int32_t ToneSoundPeriods(float duration) {
  if (std::isnan(duration) || duration < 0) RaiseError(kIllegalFunctionCall);
  if (std::nearbyint(static_cast<double>(duration)) > kMaxCount) RaiseError(kIllegalFunctionCall);
  const double n = std::min<double>(std::nearbyint(static_cast<double>(duration) * 22), kMaxCount);
  const auto whole = static_cast<int32_t>(n);
  // Half as much again, the fraction dropped: 1 tick gives 22 + 11 = 33, while 0.03 ticks give 1 +
  // 0 = 1.
  return std::min(whole + whole / 2, kMaxCount);
}

uint16_t ToneDivisor(int16_t frequency) {
  if (frequency == 0) return 0;
  if (frequency < 37) RaiseError(kIllegalFunctionCall);
  return static_cast<uint16_t>(kTimerClockHz / frequency);
}

bool ConsoleSound::Sounding() {
  if (sounding_ && clock_.Now() >= toneEnd_) sounding_ = false;
  return sounding_;
}

void ConsoleSound::WaitForSilence() {
  if (Sounding()) clock_.SleepFor(toneEnd_ - clock_.Now());
  sounding_ = false;
}

void ConsoleSound::Silence() {
  if (Sounding()) sound_.Silence();
  sounding_ = false;
}

void ConsoleSound::Tone(int16_t frequency, float duration) {
  if (duration == 0) {
    Silence();
    return;
  }
  // Both arguments are checked before any wait or change, so a bad one leaves the sounding tone
  // alone.
  const int32_t periods = ToneSoundPeriods(duration);
  const uint16_t divisor = ToneDivisor(frequency);
  if (periods == 0) return;

  if (Sounding()) {
    const auto lastPeriodBegins = toneEnd_ - SoundPeriods(1);
    const auto now = clock_.Now();
    if (now < lastPeriodBegins) clock_.SleepFor(lastPeriodBegins - now);
  }
  const auto length = SoundPeriods(periods);
  if (divisor == 0) {
    sound_.Silence();  // a pause: the rest of the tone before it must not sound on
  } else {
    sound_.Play(divisor, length);
  }
  sounding_ = true;
  toneEnd_ = clock_.Now() + length;
}

}  // namespace varnox
