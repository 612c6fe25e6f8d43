// The calendar of a POSIX host: the system's time and its local time zone.
#pragma once

#include "platform/wall_clock.h"

namespace varnox::platform {

class PosixWallClock : public WallClock {
 public:
  int64_t NowSeconds() override;
  CalendarDate LocalDate(int64_t seconds) override;
};

}  // namespace varnox::platform
