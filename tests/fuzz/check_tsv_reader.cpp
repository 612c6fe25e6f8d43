// The reader of a board's exported rows on arbitrary bytes: a malformed file gives no rows and
// an error naming a line of it and a field; otherwise every row keeps the rules of its fields,
// and the rows, cleaned and laid out as one area, make a list that varnox reads part for part.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "list_maker/layout_writer.h"
#include "list_maker/text_cleanup.h"
#include "list_maker/tsv_reader.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/posix/posix_text_locale.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/list_walk.h"

namespace varnox::fuzzing {

std::string CheckTsvReader(std::string_view input) {
  const list::TsvFile file = list::ReadTsv(input);
  const size_t lines = static_cast<size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
  if (!file.error.empty()) {
    if (!file.rows.empty()) return "rows given beside an error";
    if (file.error.rfind("line ", 0) != 0 || file.error.find(", field ") == std::string::npos) {
      return "an error that names no line and field: " + file.error;
    }
    const size_t line = std::stoul(file.error.substr(5));
    if (line == 0 || line > lines) return "an error naming a line the file does not have";
    for (char c : file.error) {
      if (static_cast<unsigned char>(c) < 0x20) return "an error holding a control byte";
    }
    return "";
  }
  size_t lastLine = 0;
  for (const list::TsvRow& row : file.rows) {
    if (row.line <= lastLine || row.line > lines) return "a row out of its file's lines";
    lastLine = row.line;
    if (row.area.empty() || row.name.empty()) return "a row without an area or a name";
    if (row.date.month < 1 || row.date.month > 12 || row.date.day < 1 || row.date.day > 31) {
      return "a row with a date that is none";
    }
    if (row.rating && (*row.rating < 0 || *row.rating > 5)) return "a rating out of 0 to 5";
  }

  // In the locale of the program's own run.
  platform::posix::UseUtf8CharacterTypes();
  static list::TextConverter converter;
  platform::FakeStandardStreams streams;
  list::Warnings warnings(streams);
  list::TextCleaner cleaner(converter, warnings);
  const list::Encoding encoding = list::DescriptionFileEncoding(input);
  list::ListSettings settings;
  settings.today = {2026, 12, 22};
  settings.uploader = "Sysop";
  settings.note = "Call again soon";
  list::AreaListing area;
  area.folder = "rows";
  area.title = "Area";
  for (size_t n = 0; n < file.rows.size() && n < 64; ++n) {
    const list::TsvRow& row = file.rows[n];
    if (n == 0) area.title = cleaner.CleanTitle(row.area, encoding, "title");
    list::FileEntry entry;
    entry.hostName = row.name;
    entry.name = cleaner.Clean(row.name, encoding, "name");
    entry.size = row.size;
    entry.date = row.date;
    entry.downloads = row.downloads;
    entry.rating = row.rating;
    entry.uploader = cleaner.CleanUploader(row.uploader, encoding, "uploader");
    entry.lines = cleaner.CleanLines(row.description, encoding, "description");
    entry.form = list::TextForm::kWritten;
    for (const std::string& line : entry.lines) {
      for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "a cleaned line holds a control byte";
      }
    }
    area.files.push_back(std::move(entry));
  }
  std::vector<std::string> listLines = list::LayoutPreamble(settings).lines;
  for (const std::string& line : list::LayoutArea(area, settings).lines) listLines.push_back(line);
  for (const std::string& line : list::LayoutSummary({1, 2, 3}, settings).lines) {
    listLines.push_back(line);
  }
  return WalkAsVarnox(listLines, area.files.size());
}

}  // namespace varnox::fuzzing
