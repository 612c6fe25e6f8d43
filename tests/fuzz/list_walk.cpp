#include "tests/fuzz/list_walk.h"

#include <algorithm>
#include <string_view>

namespace varnox::fuzzing {

namespace {

bool IsBoxTop(std::string_view line) {
  return line.size() >= 2 && line[1] == '\xDA';
}

bool IsSummaryRule(std::string_view line) {
  return line.size() >= 32 && line.substr(2, 30) == std::string(30, '\xC4');
}

bool IsBlockRule(std::string_view line) {
  return line.size() > 34 && line.substr(13, 20) == std::string(20, '-');
}

// A long name's second line: 13 blanks, the size right-aligned in columns 14 to 21 (digits,
// maybe K or M after them, or "offline"), then the date MM-DD-YY in columns 23 to 30 (blanks
// for an offline file) and the description from column 33, each part there only if the line
// goes on.
bool IsSizeLine(std::string_view line) {
  if (line.size() < 21 || line.substr(0, 13) != std::string(13, ' ')) return false;
  std::string_view size = line.substr(13, 8);
  size.remove_prefix(std::min(size.find_first_not_of(' '), size.size()));
  const bool offline = size == "offline";
  if (!offline) {
    if (!size.empty() && (size.back() == 'K' || size.back() == 'M')) size.remove_suffix(1);
    if (size.empty() || size.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
  }
  if (line.size() == 21) return true;
  if (line.size() < 30 || line[21] != ' ') return false;
  const std::string_view date = line.substr(22, 8);
  for (size_t i = 0; i < date.size(); ++i) {
    const bool ok = offline            ? date[i] == ' '
                    : i == 2 || i == 5 ? date[i] == '-'
                                       : date[i] >= '0' && date[i] <= '9';
    if (!ok) return false;
  }
  return line.size() == 30 || (line.size() > 32 && line.substr(30, 2) == "  ");
}

}  // namespace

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
    // varnox warns of a lead line of blanks alone, and of one drawn as a box top (the marks
    // 0xDA, 0xC4, 0xC2 and 0xBF between blanks, ending in the corner 0xBF) with its corner
    // elsewhere than at column 2.
    const std::string& lead = line();
    const size_t from = lead.find_first_not_of(" \t");
    if (from == std::string::npos) return "a lead line of blanks alone";
    const size_t to = lead.find_last_not_of(" \t");
    const std::string_view drawn = std::string_view(lead).substr(from, to - from + 1);
    if (drawn.back() == '\xBF' &&
        drawn.find_first_not_of("\xDA\xC4\xC2\xBF") == std::string_view::npos &&
        std::count(drawn.begin(), drawn.end(), '\xC4') >= 2) {
      return "a lead line drawn as a box top";
    }
    // A name longer than 12 bytes stands alone, its size line after it.
    const bool longName = line().size() > 12 && i + 1 < lines.size() && IsSizeLine(lines[i + 1]);
    i += longName ? 2 : 1;
    if (longName && lines[i - 1].size() > 79) return "a size line past column 79";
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

}  // namespace varnox::fuzzing
