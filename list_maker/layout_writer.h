// The box-drawn list, made from the records: a pure function from records to code page 437
// lines (without their line ends), each checked against the kinds varnox reads before it is
// given out. A line that would be read as another kind has its offending byte replaced, with a
// warning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list_maker/records.h"

namespace varnox::list {

// The columns of the layout that a list is read back by, as well as written: 1-based, bytes
// of code page 437.
inline constexpr char kBoxBar = '\xB3';       // a box's bars, and a description line's
inline constexpr char kBoxTopLeft = '\xDA';   // column 2 of an area box's top
inline constexpr size_t kNameWidth = 12;      // a short name, columns 1 to 12 of a lead line
inline constexpr size_t kSizeFieldWidth = 8;  // the size field after it and a blank, the date
inline constexpr size_t kTitleColumn = 15;    // an area title's field, from here
inline constexpr size_t kTitleWidth = 63;     // to column 77, then a bar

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
Layout LayoutAreaBox(const AreaListing& area, const ListSettings& settings);
Layout LayoutEntry(const FileEntry& file, const AreaListing& area, const ListSettings& settings);
// The summary rule and its five lines.
Layout LayoutSummary(const ListTotals& totals, const ListSettings& settings);

// The pieces, for their tests.
std::string SizeField(const FileEntry& file);  // 8 columns, right-aligned
std::string DateText(const platform::CalendarDate& date,
                     DateFormat format = DateFormat::kMdy);  // MM-DD-YY
std::string WithThousands(ByteTotal value);                  // 757,618

// An area's totals as --area-totals writes them at the end of its title, after a blank:
// "(12 files, 3376K)". The count with thousands separators, "1 file" for one; the size of its
// files (offline entries not counted, as in the summary) in the first of bytes, K, M, G, T, P,
// E, Z and Y (1024 each, rounded up, never shown smaller than it is) that takes at most 4
// digits: "(0 files, 0 bytes)", "(1 file, 9999 bytes)", "(3 files, 10K)". At most 52 bytes, so
// that 10 bytes of a title at least stand before them in the box's 63.
std::string AreaTotalsText(uint64_t files, ByteTotal bytes);
// The part of an area's `title` that its box shows, without the blanks at its end: the title
// cut to the box's field, or, where the totals of `totalsWidth` bytes follow it (0: none), cut
// to leave room for them and the blank before them.
std::string TitleBeforeTotals(std::string_view title, size_t totalsWidth);
// `title` (the title field of a list's area box, its blanks at the end or not) without the
// totals that --area-totals put after it, and the blank before them; `title` itself, without
// the blanks at its end, where it does not end in that form. A title cut to make room for the
// totals comes back as cut.
std::string_view TitleWithoutTotals(std::string_view title);

// The most lines a description takes, the lead line's part included.
inline constexpr size_t kMostDescriptionLines = 20;

}  // namespace varnox::list
