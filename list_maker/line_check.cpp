#include "list_maker/line_check.h"

#include <algorithm>

namespace varnox::list {

namespace {

constexpr unsigned char kBoxCorner = 0xDA;
constexpr unsigned char kSingleLine = 0xC4;
constexpr unsigned char kBar = 0xB3;

unsigned char At(std::string_view line, size_t column) {
  return static_cast<unsigned char>(line[column - 1]);
}

bool HasAt(std::string_view line, size_t column, unsigned char byte) {
  return line.size() >= column && At(line, column) == byte;
}

// Columns 3 to 32 all 0xC4: the summary rule, wherever it stands between entry blocks.
bool IsSummaryRule(std::string_view line) {
  if (line.size() < 32) return false;
  for (size_t column = 3; column <= 32; ++column) {
    if (At(line, column) != kSingleLine) return false;
  }
  return true;
}

// Between blanks nothing but the marks of a box top (corners 0xDA and 0xBF, lines 0xC4, the tee
// 0xC2), at least two lines, ending in 0xBF.
bool IsBoxTopWithoutCorner(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  const size_t last = line.find_last_not_of(' ');
  if (first == std::string_view::npos || line[last] != '\xBF') return false;
  const std::string_view drawn = line.substr(first, last - first + 1);
  return drawn.find_first_not_of("\xDA\xC4\xC2\xBF") == std::string_view::npos &&
         std::count(drawn.begin(), drawn.end(), '\xC4') >= 2;
}

bool IsBlockRule(std::string_view line) {
  if (line.size() <= 34) return false;
  for (size_t column = 14; column <= 33; ++column) {
    if (line[column - 1] != '-') return false;
  }
  return true;
}

bool HasTextAt(std::string_view line, size_t column, std::string_view text) {
  return line.size() >= column - 1 + text.size() && line.substr(column - 1, text.size()) == text;
}

// Where a label of the totals line is not where its field begins.
size_t TotalsMisread(std::string_view line) {
  struct Label {
    size_t column;
    std::string_view text;
  };
  static constexpr Label kLabels[] = {
      {1, "   Downloads . . :"}, {28, " Rated: "}, {45, " Uploader : "}};
  for (const Label& label : kLabels) {
    if (!HasTextAt(line, label.column, label.text)) return label.column;
  }
  // A value that filled its field to the last column would run into the label after it.
  if (At(line, 27) != ' ') return 27;
  if (At(line, 44) != ' ') return 44;
  return 0;
}

// The first bar at or after column 3 must be the one at column 13, the next the last byte of
// the line that is not a blank.
size_t TitleMisread(std::string_view line) {
  for (size_t column = 3; column < 13 && column <= line.size(); ++column) {
    if (At(line, column) == kBar) return column;
  }
  if (!HasAt(line, 13, kBar)) return 13;
  const size_t last = line.find_last_not_of(' ');
  if (last == std::string_view::npos || last + 1 <= 13) return line.size() + 1;
  for (size_t column = 14; column < last + 1; ++column) {
    if (At(line, column) == kBar) return column;
  }
  if (At(line, last + 1) != kBar) return last + 1;
  return 0;
}

size_t PreambleMisread(std::string_view line) {
  if (HasAt(line, 2, kBoxCorner)) return 2;
  // varnox warns of a box top drawn somewhere else than at column 2.
  const size_t first = line.find_first_not_of(" \t");
  if (first != std::string_view::npos && first + 1 < line.size() &&
      At(line, first + 1) == kBoxCorner && At(line, first + 2) == kSingleLine) {
    return first + 1;
  }
  return 0;
}

}  // namespace

char Replacement(unsigned char byte) {
  switch (byte) {
    case kBoxCorner:
      return '+';
    case kSingleLine:
      return '-';
    case kBar:
      return '|';
    default:
      return '?';
  }
}

size_t MisreadColumn(LineKind kind, std::string_view line) {
  // A CR or LF would end the line, 0x1A the list, and NUL is dropped on reading; the other
  // control bytes would reach the caller's terminal.
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7F) return i + 1;
  }
  if (kind != LineKind::kEntryLead && line.size() > kMostColumns) return kMostColumns + 1;
  switch (kind) {
    case LineKind::kPreamble:
      return PreambleMisread(line);
    case LineKind::kBoxTop:
      if (!HasAt(line, 2, kBoxCorner)) return 2;
      return IsSummaryRule(line) ? 3 : 0;
    case LineKind::kAreaTitle:
      return TitleMisread(line);
    case LineKind::kBoxBottom:
    case LineKind::kSummaryLine:
      return 0;
    case LineKind::kGap:
      return line.empty() ? 0 : 1;
    case LineKind::kEntryLead: {
      if (line.empty()) return 1;
      if (IsSummaryRule(line)) return 3;
      if (HasAt(line, 2, kBoxCorner)) return 2;
      // varnox warns of a block whose lead line holds only blanks, where a gap line could
      // stand, and of one drawn as a box top with its corner elsewhere (a long name stands
      // alone on its lead line, and may be either).
      const size_t first = line.find_first_not_of(' ');
      if (first == std::string_view::npos) return 1;
      if (IsBoxTopWithoutCorner(line)) return first + 1;
      return 0;
    }
    case LineKind::kEntryLine:
    case LineKind::kEntrySizeLine:
      return IsBlockRule(line) ? 14 : 0;
    case LineKind::kBlockRule:
      return IsBlockRule(line) ? 0 : 14;
    case LineKind::kTotals:
      return TotalsMisread(line);
    case LineKind::kSummaryRule:
      return IsSummaryRule(line) ? 0 : 3;
    case LineKind::kSummaryNote: {
      // varnox colours the note between the first two bytes and the last byte that is not a
      // blank: there must be three.
      const size_t last = line.find_last_not_of(' ');
      return last == std::string_view::npos || last < 2 ? line.size() + 1 : 0;
    }
  }
  return 0;
}

}  // namespace varnox::list
