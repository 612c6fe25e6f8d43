/*
 * Reads CLOCK_MONOTONIC as a single nanosecond count and sleeps towards absolute points on that
 * same clock, so a relative sleep is first turned into a deadline.
 */
#include "platform/posix/posix_clock.h"

#include <time.h>

#include <cerrno>

namespace varnox::platform {

namespace posix {

std::chrono::nanoseconds MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void SleepUntil(std::chrono::nanoseconds deadline) {
  // Split because tv_nsec must stay below one second: a deadline of 2.5 s becomes 2 and
  // 500,000,000.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline);
  const timespec until{static_cast<time_t>(seconds.count()),
                       static_cast<long>((deadline - seconds).count())};
  // clock_nanosleep returns the error number itself; an absolute end time survives EINTR.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace posix

std::chrono::nanoseconds PosixClock::Now() {
  return posix::MonotonicNow();
}

void PosixClock::SleepFor(std::chrono::nanoseconds duration) {
  // A zero or negative duration returns without reading the clock.
  if (duration <= std::chrono::nanoseconds::zero()) return;
  posix::SleepUntil(Now() + duration);
}

}  // namespace varnox::platform
