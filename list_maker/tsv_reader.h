// A board's file base exported as text: one tab-separated row a file, its fields area, name,
// size, date (YYYY-MM-DD), downloads, rating (0 to 5), uploader and description. Inside a
// field "\n" is a line break, "\t" a tab and "\\" a backslash. A first row whose first field
// is exactly "area" names the fields and is passed by. The rows become plain records; their
// texts are still the file's own bytes, for the clean-up to make code page 437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wall_clock.h"

namespace varnox::list {

struct TsvRow {
  size_t line = 0;  // 1-based, in the file
  std::string area;
  std::string name;
  uint64_t size = 0;  // at most 2^63 - 1, as a file may have
  platform::CalendarDate date;
  int64_t dateSeconds = 0;  // the day's start, UTC: for sorting by date
  std::optional<uint64_t> downloads;
  std::optional<int> rating;
  std::string uploader;     // empty: the list's own
  std::string description;  // its line breaks as LF
};

struct TsvFile {
  std::vector<TsvRow> rows;
  // A malformed row: where and why, as "line 4, field 4 (date): ...". Empty when every row
  // was read.
  std::string error;
};

inline constexpr size_t kTsvFields = 8;

TsvFile ReadTsv(std::string_view bytes);

// A date written YYYY-MM-DD, as the rows and --since have it; none when `text` is not one, or
// names a day the calendar (the proleptic Gregorian one of <chrono>) has not.
std::optional<platform::CalendarDate> ReadIsoDate(std::string_view text);

// The day `days` days before `date`, by the same calendar.
platform::CalendarDate DaysBefore(const platform::CalendarDate& date, int days);

}  // namespace varnox::list
