#include "list_maker/tsv_reader.h"

#include <array>
#include <chrono>

#include "list_maker/warnings.h"

namespace varnox::list {

namespace {

// What a file on Linux may hold (off_t), so that the sizes of a list add up as a folder's do.
constexpr uint64_t kMostFileBytes = INT64_MAX;

constexpr std::array<const char*, kTsvFields> kFieldNames = {
    "area", "name", "size", "date", "downloads", "rating", "uploader", "description"};

std::chrono::year_month_day Ymd(const platform::CalendarDate& date) {
  using namespace std::chrono;
  return year{date.year} / month{static_cast<unsigned>(date.month)} /
         day{static_cast<unsigned>(date.day)};
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits into a number; false when there are none, anything else, or too many.
bool Number(std::string_view text, uint64_t& value) {
  if (!AllDigits(text)) return false;
  value = 0;
  for (char c : text) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication, because an unsigned overflow would wrap round silently and
    // pass for a small number.
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The field with its escapes undone; false, with `why`, at one it does not know.
bool Unescaped(std::string_view field, std::string& text, std::string& why) {
  text.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
      continue;
    }
    if (++i == field.size()) {
      why = "a backslash at its end escapes nothing (write \\\\ for one)";
      return false;
    }
    switch (field[i]) {
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case '\\':
        text += '\\';
        break;
      default:
        why = std::string("\"\\") + field[i] + "\" is no escape (\\n, \\t and \\\\ are)";
        return false;
    }
  }
  return true;
}

bool ReadDate(std::string_view text, TsvRow& row) {
  const std::optional<platform::CalendarDate> date = ReadIsoDate(text);
  if (!date) return false;
  row.date = *date;
  row.dateSeconds =
      std::chrono::sys_days(Ymd(row.date)).time_since_epoch().count() * int64_t{86400};
  return true;
}

// One row's fields into `row`; the empty string, or why it is malformed.
std::string ReadRow(const std::vector<std::string_view>& fields, TsvRow& row) {
  const auto at = [&](size_t index, const std::string& why) {
    return "field " + std::to_string(index + 1) + " (" + kFieldNames[index] + "): " + why;
  };
  if (fields.size() < kTsvFields) {
    return at(fields.size(), "missing: a row has " + std::to_string(kTsvFields) +
                                 " fields, this one " + std::to_string(fields.size()));
  }
  if (fields.size() > kTsvFields) {
    return "field " + std::to_string(kTsvFields + 1) + ": a row has " + std::to_string(kTsvFields) +
           " fields, this one " + std::to_string(fields.size());
  }
  std::array<std::string, kTsvFields> text;
  for (size_t i = 0; i < kTsvFields; ++i) {
    std::string why;
    if (!Unescaped(fields[i], text[i], why)) return at(i, why);
  }
  if (text[0].empty()) return at(0, "empty");
  if (text[1].empty()) return at(1, "empty");
  row.area = std::move(text[0]);
  row.name = std::move(text[1]);
  if (!Number(text[2], row.size)) return at(2, "not a number of bytes: \"" + text[2] + "\"");
  if (row.size > kMostFileBytes) {
    return at(2, "more bytes than a file may have (at most " + std::to_string(kMostFileBytes) +
                     "): \"" + text[2] + "\"");
  }
  if (!ReadDate(text[3], row)) return at(3, "not a date YYYY-MM-DD: \"" + text[3] + "\"");
  if (!text[4].empty()) {
    uint64_t downloads = 0;
    if (!Number(text[4], downloads)) {
      return at(4, "not a number of downloads: \"" + text[4] + "\"");
    }
    row.downloads = downloads;
  }
  if (!text[5].empty()) {
    if (text[5].size() != 1 || text[5][0] < '0' || text[5][0] > '5') {
      return at(5, "not a rating from 0 to 5: \"" + text[5] + "\"");
    }
    row.rating = text[5][0] - '0';
  }
  row.uploader = std::move(text[6]);
  row.description = std::move(text[7]);
  return "";
}

}  // namespace

std::optional<platform::CalendarDate> ReadIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  uint64_t year = 0, month = 0, day = 0;
  if (!Number(text.substr(0, 4), year) || !Number(text.substr(5, 2), month) ||
      !Number(text.substr(8, 2), day)) {
    return std::nullopt;
  }
  const platform::CalendarDate date{static_cast<int>(year), static_cast<int>(month),
                                    static_cast<int>(day)};
  if (!Ymd(date).ok()) return std::nullopt;
  return date;
}

platform::CalendarDate DaysBefore(const platform::CalendarDate& date, int days) {
  using namespace std::chrono;
  const year_month_day before{sys_days(Ymd(date)) - std::chrono::days{days}};
  return {static_cast<int>(before.year()), static_cast<int>(static_cast<unsigned>(before.month())),
          static_cast<int>(static_cast<unsigned>(before.day()))};
}

TsvFile ReadTsv(std::string_view bytes) {
  TsvFile file;
  size_t number = 0;
  bool first = true;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string_view> fields;
    for (size_t from = 0;;) {
      const size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    const bool header = first && fields[0] == "area";
    first = false;
    if (header) continue;
    TsvRow row;
    row.line = number;
    if (std::string why = ReadRow(fields, row); !why.empty()) {
      // The file's own bytes in it are not echoed to the terminal.
      file.rows.clear();
      file.error = "line " + std::to_string(number) + ", " + Printable(why);
      return file;
    }
    file.rows.push_back(std::move(row));
  }
  return file;
}

}  // namespace varnox::list
