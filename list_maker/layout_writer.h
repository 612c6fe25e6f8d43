// The box-drawn list, made from the records: a pure function from records to code page 437
// lines (without their line ends), each checked against the kinds varnox reads before it is
// given out. A line that would be read as another kind has its offending byte replaced, with a
// warning.
#pragma once

#include <string>
#include <vector>

#include "list_maker/records.h"

namespace varnox::list {

struct LayoutWarning {
  std::string subject;  // the area, the file or the part of the list
  std::string what;
};

struct Layout {
  std::vector<std::string> lines;
  std::vector<LayoutWarning> warnings;
};

// The lines before the first area box, which varnox skips.
Layout LayoutPreamble(const ListSettings& settings);
// One area: its box, a gap line, and an entry block and a gap line for each file.
Layout LayoutArea(const AreaListing& area, const ListSettings& settings);
// The same in parts, for an area too large to hold as lines: its box and gap line, then each
// file's block and gap line.
Layout LayoutAreaBox(const AreaListing& area);
Layout LayoutEntry(const FileEntry& file, const AreaListing& area, const ListSettings& settings);
// The summary rule and its five lines.
Layout LayoutSummary(const ListTotals& totals, const ListSettings& settings);

// The pieces, for their tests.
std::string SizeField(const FileEntry& file);              // 8 columns, right-aligned
std::string DateText(const platform::CalendarDate& date);  // MM-DD-YY
std::string WithThousands(ByteTotal value);                // 757,618

// The most lines a description takes, the lead line's part included.
inline constexpr size_t kMostDescriptionLines = 20;

}  // namespace varnox::list
