// The description-file readers and the layout writer's line check on arbitrary bytes: the
// entries a file gives, cleaned, laid out as one area, must make a list that varnox reads
// part for part as it was meant, whatever the names and descriptions hold. The file read in
// pieces gives what it gives whole, and the code page the rule finds in the whole bytes.
#include <string>
#include <string_view>
#include <vector>

#include "list_maker/description_files.h"
#include "list_maker/layout_writer.h"
#include "list_maker/text_cleanup.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/posix/posix_text_locale.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/list_walk.h"

namespace varnox::fuzzing {

using list::DescriptionEntry;

namespace {

std::string FoldedName(std::string name) {
  for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return name;
}

}  // namespace

std::string CheckDescriptionFiles(std::string_view input) {
  if (input.empty()) return "";
  const unsigned char settings = static_cast<unsigned char>(input[0]);
  const std::string_view bytes = input.substr(1);
  const bool filesBbs = (settings & 1) == 0;
  const std::vector<DescriptionEntry> entries =
      filesBbs ? list::ReadFilesBbs(bytes) : list::ReadDescriptIon(bytes);

  list::DescriptionReader reader(filesBbs ? list::DescriptionKind::kFilesBbs
                                          : list::DescriptionKind::kDescriptIon);
  const size_t piece = 1 + bytes.size() % 13;
  for (size_t at = 0; at < bytes.size(); at += piece) reader.Feed(bytes.substr(at, piece));
  reader.Finish();
  const std::vector<DescriptionEntry>& pieces = reader.Entries();
  if (pieces.size() != entries.size()) return "read in pieces, another number of entries";
  for (size_t n = 0; n < entries.size(); ++n) {
    if (pieces[n].name != entries[n].name || pieces[n].lines != entries[n].lines ||
        pieces[n].lineNumbers != entries[n].lineNumbers ||
        pieces[n].downloads != entries[n].downloads || pieces[n].line != entries[n].line) {
      return "read in pieces, another entry";
    }
  }
  const list::Encoding encoding = list::DescriptionFileEncoding(bytes);
  if (reader.IsUtf8() != (encoding == list::Encoding::kUtf8)) {
    return "read in pieces, another code page";
  }

  int64_t lastLine = 0;
  for (const DescriptionEntry& entry : entries) {
    if (entry.name.empty()) return "an entry without a name";
    if (entry.line <= lastLine) return "entries out of the order of their lines";
    lastLine = entry.line;
    if (entry.lineNumbers.size() != entry.lines.size()) return "a line without its number";
    for (size_t n = 0; n < entry.lineNumbers.size(); ++n) {
      if (entry.lineNumbers[n] < (n == 0 ? entry.line : entry.lineNumbers[n - 1])) {
        return "lines numbered out of their order";
      }
    }
    for (const std::string& line : entry.lines) {
      if (line.find_first_of("\r\n") != std::string::npos) return "an entry holds a line end";
      if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        return "a line ends with a blank";
      }
    }
    size_t kept = 0;
    for (const std::string& line : entry.lines) kept += sizeof(std::string) + line.size();
    // Below 64 KiB before its last line, which holds at most 65 KiB and the empty lines before it.
    if (kept > (64 + 65 + 1) * 1024 + (list::kMostDescriptionLines + 1) * sizeof(std::string)) {
      return "an entry keeps more than its bound";
    }
    if (!entry.lines.empty() && (entry.lines.front().empty() || entry.lines.back().empty())) {
      return "an empty line at an end of the text";
    }
    if (entry.name.find_first_of("\r\n") != std::string::npos) return "a name holds a line end";
    if (FoldedName(entry.name) == (filesBbs ? "files.bbs" : "descript.ion")) {
      return "an entry for the description file itself";
    }
    if (filesBbs && entry.name.find_first_of(" \t") != std::string::npos) {
      return "a FILES.BBS name holds a blank";
    }
    if (entry.downloads && *entry.downloads > list::kMostDownloads) return "a count past the field";
  }

  // In the locale of the program's own run.
  platform::posix::UseUtf8CharacterTypes();
  static list::TextConverter converter;
  platform::FakeStandardStreams streams;
  list::Warnings warnings(streams);
  list::TextCleaner cleaner(converter, warnings);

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
    list::DescribeFile(entry, encoding, cleaner, "description", file);
    std::string description;
    for (const std::string& line : file.lines) description += line;
    if (entry.lines.size() == 1 && file.form != list::TextForm::kParagraph) {
      return "one line that is not a paragraph";
    }
    file.downloads = entry.downloads;
    file.offline = n % 3 == 2;
    file.size = size;
    size = size * 977 + 13;
    for (char c : file.name + description) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) return "a cleaned text holds a control byte";
    }
    if (n == 0) {
      area.title = cleaner.CleanTitle(entry.lines.empty() ? "" : entry.lines[0], encoding, "title");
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
