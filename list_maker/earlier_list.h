// An earlier list that varnox-list made, read back so that a list of the files it does not hold
// can be made: the entries it lists, each as its area's title, its name and its size field,
// code page 437 bytes as the list has them. The list is read a piece at a time, never whole. A
// long name is read in either layout: alone on its lead line, its size and date on the next, or
// (in lists made before that) followed on its lead line by them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "list_maker/area_reader.h"
#include "list_maker/list_destination.h"
#include "platform/file_system.h"

namespace varnox::list {

// The name and size field of an entry block, from its lead line and the line after it (empty
// when there is none before the block's rule): false when the lead line is not one of an entry
// of either layout.
bool ListedEntry(std::string_view lead, std::string_view next, std::string& name,
                 std::string& size);

// An area title as titles are compared: the title's field of a box, or a title laid out in it
// (cut to the field), without the totals that --area-totals puts after it and the blanks at
// either end.
std::string ComparedTitle(std::string_view title);

class EarlierListEntries {
 public:
  // The list's lines, in order, each without its line end.
  void TakeLine(std::string_view line);
  // In their place, a line longer than any of a list that varnox-list made: no line of an
  // entry, and the area's entries after it, to its next box, are not taken either, since where
  // its blocks stand is no longer known.
  void TakeOverlongLine();
  // Whether the list holds an entry of `name` and size field `size` in an area of `title`: a
  // title compared as the box showed it, cut as it was to make room for the area's totals, if
  // there were any, without them and the blanks at either end.
  bool Holds(std::string_view title, std::string_view name, std::string_view size) const;
  size_t Count() const { return count_; }

 private:
  // Where the next line stands.
  enum class At {
    kPreamble,
    kTitle,
    kBoxBottom,
    kBetween,
    kAfterLead,
    kBlock,
    kTotals,
    kLost,  // after an overlong line, to the next box
    kEnd
  };
  static std::string Key(std::string_view title, size_t totalsWidth, std::string_view name,
                         std::string_view size);
  void TakeTitle(std::string_view field);

  At at_ = At::kPreamble;
  // What the area's title may have been: the title shown, with the width of the totals after
  // it (0: none).
  std::vector<std::pair<std::string, size_t>> titles_;
  std::vector<size_t> widths_;  // each width in the list, once
  std::string lead_;
  std::unordered_set<std::string> entries_;  // by Key, once for each reading of the title
  size_t count_ = 0;
};

enum class EarlierListRead { kRead, kMissing, kRefused };

// Reads the earlier list at `path` into `entries`, `info` taking its facts. kMissing when no
// file is there; kRefused, with `failure`, when it cannot be read, is the file the list goes to
// (by `destination`'s rule), or is not a list that varnox-list made.
EarlierListRead ReadEarlierList(platform::FileSystem& files, ListDestination& destination,
                                const std::string& path, EarlierListEntries& entries,
                                platform::FileInfo& info, ReadFailure& failure);

}  // namespace varnox::list
