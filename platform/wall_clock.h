// The calendar: what day it is, and on which day of the host's local time a moment fell.
#pragma once

#include <cstdint>

namespace varnox::platform {

struct CalendarDate {
  int year = 1970;  // four digits
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  // Seconds since 1970 (UTC), now.
  virtual int64_t NowSeconds() = 0;
  // The local day on which `seconds` since 1970 fell.
  virtual CalendarDate LocalDate(int64_t seconds) = 0;
};

}  // namespace varnox::platform
