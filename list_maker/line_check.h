// The kinds of list line as varnox tells them apart, by fixed columns alone, and the check that
// a line written as one kind is read as that kind. varnox's own rules are restated here, for
// the writer: it is the only code of the list maker that knows them.
//
// Columns are 1-based, bytes of code page 437. What varnox makes of a line depends on where it
// stands: before the first box top everything is preamble, skipped up to a line whose second
// byte is 0xDA; in an area, the line after a box top is its title, split at its bars 0xB3, and
// the next is the box bottom; between entry blocks a line with 0xC4 in columns 3 to 32 is the
// summary rule, a line with 0xDA at column 2 the next box top, an empty line a gap and any
// other line the first line of an entry block, which runs up to its block rule (longer than 34
// bytes, "-" in columns 14 to 33: every line before it, a long name's size line included, is
// written unchanged), and the line after that rule is the totals line, cut into
// fields at columns 19, 28, 36, 45 and 57. The summary is the rule and five lines more.
#pragma once

#include <string>
#include <string_view>

namespace varnox::list {

enum class LineKind {
  kPreamble,
  kBoxTop,
  kAreaTitle,
  kBoxBottom,
  kGap,
  kEntryLead,
  kEntryLine,  // a description line of an entry block, between its lead line and its rule
  // A long name's second line: its size and date in the columns of a short name's lead line,
  // and the description's first line after them. varnox reads it as a description line.
  kEntrySizeLine,
  kBlockRule,
  kTotals,
  kSummaryRule,
  kSummaryLine,  // the totals, the frame top and bottom and the date line
  kSummaryNote,  // the framed note
};

// The widest any line but an entry's lead line may be.
inline constexpr size_t kMostColumns = 79;

// The column of the first byte for which `line`, written where a line of `kind` stands, would
// be taken for something else (or its fields for others), or would not end where it should;
// 0 when varnox reads it as `kind`. Past the last byte (the line's length + 1) when the line
// is short of something it must have.
size_t MisreadColumn(LineKind kind, std::string_view line);

// The byte that takes the place of an offending one: a look-alike that varnox does not read
// as a mark ("+" for a corner, "-" for a line, "|" for a bar, "?" for anything else).
char Replacement(unsigned char byte);

}  // namespace varnox::list
