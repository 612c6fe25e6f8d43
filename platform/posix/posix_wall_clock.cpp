/*
 * Reads the host's clock and splits moments into local dates, giving the default CalendarDate when
 * localtime_r fails.
 */
#include "platform/posix/posix_wall_clock.h"

#include <ctime>

namespace varnox::platform {

int64_t PosixWallClock::NowSeconds() {
  return static_cast<int64_t>(std::time(nullptr));
}

CalendarDate PosixWallClock::LocalDate(int64_t seconds) {
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return {};
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace varnox::platform
