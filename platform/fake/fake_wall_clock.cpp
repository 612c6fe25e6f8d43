/*
 * Turns a count of seconds into a UTC date by integer arithmetic alone, so no time zone of the
 * host matters.
 */
#include "platform/fake/fake_wall_clock.h"

namespace varnox::platform {

// The proleptic Gregorian calendar, counted in days from 1970-01-01 (Howard Hinnant's
// civil_from_days).
CalendarDate FakeWallClock::LocalDate(int64_t seconds) {
  int64_t days = seconds / 86400;
  // Division rounds toward zero, so second -1 would land on day 0; stepping down gives day -1,
  // 1969-12-31.
  if (seconds % 86400 < 0) --days;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, which puts the leap day last; January and February then need the
  // year raised by one.
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

}  // namespace varnox::platform
