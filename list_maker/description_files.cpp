/*
 * Cuts the bytes of a description file into lines, and each line into a name, its text and, for
 * FILES.BBS, a download count. Both readers walk the lines from DescriptionLines and number them
 * from 1, skipped lines included, so an entry's `line` is its place in the file. They work on
 * views of the caller's bytes and copy out what an entry keeps, so the entries may outlive the
 * input.
 */
#include "list_maker/description_files.h"

#include <algorithm>

namespace varnox::list {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimBlanksRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "[ 12 ]" at the start of `text`: the count, and `text` moved past it. Anything else in the
// brackets leaves `text` as it was, the brackets part of the description.
std::optional<uint64_t> DownloadCount(std::string_view& text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  const size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inside = TrimBlanksRight(SkipBlanks(text.substr(1, close - 1)));
  if (inside.empty()) return std::nullopt;
  uint64_t count = 0;
  // The cap is applied at each digit, so no length of number can overflow: 12345678 followed by 9
  // would be 123456789 and becomes 99999999. The loop still runs to the end, because a later
  // letter makes the whole bracket plain text.
  for (char c : inside) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count >= kMostDownloads ? kMostDownloads
                                    : std::min<uint64_t>(count * 10 + (c - '0'), kMostDownloads);
  }
  text.remove_prefix(close + 1);
  return count;
}

// Leading blanks of `text` are kept after the joining blank: " fifth" added to "fourth" gives
// "fourth  fifth".
void AppendText(std::string& description, std::string_view text) {
  text = TrimBlanksRight(text);
  if (text.empty()) return;
  if (!description.empty()) description += ' ';
  description += text;
}

}  // namespace

// The views point into `bytes`, which must outlive them. Empty lines are returned too, since the
// readers count lines.
std::vector<std::string_view> DescriptionLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    lines.push_back(bytes.substr(start, i - start));
    // Steps over the LF of a CR LF; otherwise it would end an extra empty line and shift the later
    // line numbers.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

std::vector<DescriptionEntry> ReadFilesBbs(std::string_view bytes) {
  std::vector<DescriptionEntry> entries;
  int number = 0;
  for (std::string_view line : DescriptionLines(bytes)) {
    ++number;
    // Comes before the continuation test and leaves `entries` alone, so a continuation after a
    // comment still joins the last entry.
    if (line.empty() || line.front() == '-') continue;
    if (IsBlank(line.front()) || line.front() == '|' || line.front() == '+') {
      // A continuation, of the entry before it; one before any entry has nothing to go on.
      if (entries.empty()) continue;
      std::string_view text = SkipBlanks(line);
      if (!text.empty() && (text.front() == '|' || text.front() == '+')) text.remove_prefix(1);
      if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      AppendText(entries.back().description, text);
      continue;
    }
    DescriptionEntry entry;
    entry.line = number;
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    entry.name = std::string(line.substr(0, end));
    std::string_view rest = SkipBlanks(line.substr(end));
    entry.downloads = DownloadCount(rest);
    AppendText(entry.description, SkipBlanks(rest));
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<DescriptionEntry> ReadDescriptIon(std::string_view bytes) {
  std::vector<DescriptionEntry> entries;
  int number = 0;
  for (std::string_view line : DescriptionLines(bytes)) {
    ++number;
    line = SkipBlanks(line);
    if (line.empty()) continue;
    DescriptionEntry entry;
    entry.line = number;
    std::string_view rest;
    if (line.front() == '"') {
      const size_t close = line.find('"', 1);
      // Without a closing quote the rest of the line is the name, and the description stays empty.
      if (close == std::string_view::npos) {
        entry.name = std::string(line.substr(1));
      } else {
        entry.name = std::string(line.substr(1, close - 1));
        rest = line.substr(close + 1);
      }
    } else {
      size_t end = 0;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      entry.name = std::string(line.substr(0, end));
      rest = line.substr(end);
    }
    if (entry.name.empty()) continue;
    AppendText(entry.description, SkipBlanks(rest));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace varnox::list
