// The plain records that the readers make of the area folders and the layout writer turns
// into list lines. Every text in them is code page 437, already cleaned: no control bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/wall_clock.h"

namespace varnox::list {

// How a description came to be written, which says how its lines are laid out.
enum class TextForm {
  kParagraph,  // one line of text (a FILES.BBS or DESCRIPT.ION entry), broken at blanks
  kWritten,    // lines as a board's export writes them
  kDrawn,      // lines drawn by hand: a FILE_ID.DIZ or DESC.SDI, often a picture
};

struct FileEntry {
  std::string name;      // as listed
  std::string hostName;  // the name on disk, or in the description file for an offline entry
  bool offline = false;  // described, but not in the folder
  uint64_t size = 0;
  int64_t modifiedSeconds = 0;
  platform::CalendarDate date;
  std::optional<uint64_t> downloads;
  std::optional<int> rating;  // 0 to 5 stars
  std::string uploader;       // empty: the list's
  // The description, empty when there is none, laid out by its form.
  std::vector<std::string> lines;
  TextForm form = TextForm::kParagraph;
};

struct AreaListing {
  int number = 1;  // 1 to 9999, in the order given
  std::string title;
  std::string folder;  // as given, for the warnings
  std::vector<FileEntry> files;
  // No area of the board's, but the list's word that it holds no file: it has no totals.
  bool standsForNone = false;
};

// How every date of the list is written: always 8 columns, two digits each part.
enum class DateFormat {
  kMdy,  // MM-DD-YY
  kDmy,  // DD-MM-YY
  kYmd,  // YY-MM-DD
};

// What the whole list says besides its areas.
struct ListSettings {
  std::string board;  // empty: none given
  std::string note;   // the framed line of the summary
  std::string uploader;
  platform::CalendarDate today;
  DateFormat dateFormat = DateFormat::kMdy;
  bool areaTotals = false;  // each area's file count and size after its title
  // Which files a list of new files holds, after the date of its second line; empty: all.
  std::string holds;
};

// A sum of file sizes, each below 2^63, of fewer than 2^64 files: it cannot wrap.
using ByteTotal = unsigned __int128;

struct ListTotals {
  int areas = 0;
  uint64_t files = 0;  // offline entries not counted
  ByteTotal bytes = 0;
};

}  // namespace varnox::list
