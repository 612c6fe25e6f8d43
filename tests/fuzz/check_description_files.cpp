// The description-file readers and the layout writer's line check on arbitrary bytes: the
// entries a file gives, cleaned, laid out as one area, must make a list that varnox reads
// part for part as it was meant, whatever the names and descriptions hold.
#include <string>
#include <string_view>
#include <vector>

#include "list_maker/description_files.h"
#include "list_maker/layout_writer.h"
#include "list_maker/text_cleanup.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/posix/posix_text_converter.h"
#include "tests/fuzz/fuzz_checks.h"

namespace varnox::fuzzing {

namespace {

using list::DescriptionEntry;

bool IsBoxTop(std::string_view line) {
  return line.size() >= 2 && line[1] == '\xDA';
}

bool IsSummaryRule(std::string_view line) {
  return line.size() >= 32 && line.substr(2, 30) == std::string(30, '\xC4');
}

bool IsBlockRule(std::string_view line) {
  return line.size() > 34 && line.substr(13, 20) == std::string(20, '-');
}

// varnox's walk over the list, restated on its own from the rules of the layout: what it makes
// of each line must be the part the writer meant, `files` entry blocks in the one area.
std::string WalkAsVarnox(const std::vector<std::string>& lines, size_t files) {
  size_t i = 0;
  const auto line = [&]() -> const std::string& {
    static const std::string kPastTheEnd = "\x1A past the end";
    return i < lines.size() ? lines[i] : kPastTheEnd;
  };
  for (const std::string& each : lines) {
    for (char c : each) {
      if (c == '\r' || c == '\n' || c == '\0' || c == '\x1A') return "a line holds a line end";
    }
  }
  while (i < lines.size() && !IsBoxTop(line())) ++i;
  if (i != 3) return "the preamble is not the three lines before the box top";
  ++i;
  const std::string& title = line();
  const size_t first = title.find('\xB3', 2);
  if (first != 12) return "the title's first bar is not at column 13";
  const size_t second = title.find('\xB3', first + 1);
  if (second != 77 || title.size() != 78) return "the title's second bar is not its last byte";
  i += 2;  // the title and the box bottom
  size_t blocks = 0;
  for (;;) {
    if (i >= lines.size()) return "the list ends in the area";
    if (IsSummaryRule(line())) break;
    if (IsBoxTop(line())) return "a second box top";
    if (line().empty()) {
      ++i;
      continue;
    }
    ++blocks;
    ++i;
    while (i < lines.size() && !IsBlockRule(line())) {
      if (line().size() > 79) return "a description line past column 79";
      if (line().substr(0, 14) != std::string(13, ' ') + "\xB3") {
        return "a description line that does not begin with its bar";
      }
      ++i;
    }
    if (i >= lines.size()) return "an entry block without its rule";
    ++i;
    const std::string& totals = line();
    if (totals.substr(0, 18) != "   Downloads . . :" || totals.substr(27, 8) != " Rated: " ||
        totals.substr(44, 12) != " Uploader : ") {
      return "a totals line whose labels are out of their fields";
    }
    ++i;
    if (!line().empty()) return "no gap line after a totals line";
  }
  if (blocks != files) return "the area holds another number of entry blocks";
  if (lines.size() != i + 6) return "the summary is not the rule and five lines";
  std::string note = lines[i + 3];
  note.erase(note.find_last_not_of(' ') + 1);
  if (note.size() < 3) return "the framed note is shorter than 3 bytes";
  return "";
}

}  // namespace

std::string CheckDescriptionFiles(std::string_view input) {
  if (input.empty()) return "";
  const unsigned char settings = static_cast<unsigned char>(input[0]);
  const std::string_view bytes = input.substr(1);
  const bool filesBbs = (settings & 1) == 0;
  const std::vector<DescriptionEntry> entries =
      filesBbs ? list::ReadFilesBbs(bytes) : list::ReadDescriptIon(bytes);

  int lastLine = 0;
  for (const DescriptionEntry& entry : entries) {
    if (entry.name.empty()) return "an entry without a name";
    if (entry.line <= lastLine) return "entries out of the order of their lines";
    lastLine = entry.line;
    for (char c : entry.name + entry.description) {
      if (c == '\r' || c == '\n') return "an entry holds a line end";
    }
    if (filesBbs && entry.name.find_first_of(" \t") != std::string::npos) {
      return "a FILES.BBS name holds a blank";
    }
    if (entry.downloads && *entry.downloads > list::kMostDownloads) return "a count past the field";
  }

  static platform::PosixTextConverter converter;
  platform::FakeStandardStreams streams;
  list::Warnings warnings(streams);
  list::TextCleaner cleaner(converter, warnings);
  const list::Encoding encoding = list::DescriptionFileEncoding(bytes);

  list::ListSettings listSettings;
  listSettings.today = {2026, 12, 22};
  listSettings.uploader = (settings & 2) ? std::string(40, 'U') : "Sysop";
  list::AreaListing area;
  area.number = 1 + (settings >> 2) * 157;
  area.folder = "/bbs/area";
  area.title = "Area";
  uint64_t size = 1;
  for (size_t n = 0; n < entries.size() && n < 64; ++n) {
    const DescriptionEntry& entry = entries[n];
    list::FileEntry file;
    file.hostName = entry.name;
    file.name = cleaner.Clean(entry.name, encoding, "name");
    file.description = cleaner.Clean(entry.description, encoding, "description");
    file.downloads = entry.downloads;
    file.offline = n % 3 == 2;
    file.size = size;
    size = size * 977 + 13;
    for (char c : file.name + file.description) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) return "a cleaned text holds a control byte";
    }
    if (n == 0) {
      area.title = cleaner.CleanTitle(entry.description, encoding, "title");
      if (area.title.find('\xB3') != std::string::npos) return "a cleaned title holds a bar";
    }
    area.files.push_back(std::move(file));
  }
  listSettings.board = area.title;
  listSettings.note = area.files.empty() ? "" : area.files[0].name;

  std::vector<std::string> lines = list::LayoutPreamble(listSettings).lines;
  for (const std::string& line : list::LayoutArea(area, listSettings).lines) lines.push_back(line);
  for (const std::string& line : list::LayoutSummary({1, 2, size}, listSettings).lines) {
    lines.push_back(line);
  }
  return WalkAsVarnox(lines, area.files.size());
}

}  // namespace varnox::fuzzing
