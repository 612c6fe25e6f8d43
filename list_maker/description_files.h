// The two description files that board software has always kept in an area's folder, read
// into plain entries. The bytes stay as they are: the clean-up comes after, once the file's
// code page is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnox::list {

struct DescriptionEntry {
  std::string name;
  std::string description;  // the lines of the entry joined by blanks
  std::optional<uint64_t> downloads;
  int line = 0;  // where the entry begins, from 1
};

// Lines end at LF, CR LF or a lone CR; a last line without an end counts.
std::vector<std::string_view> DescriptionLines(std::string_view bytes);

// FILES.BBS: "NAME description" or "NAME [n] description", n the download count (blanks
// allowed inside the brackets); a line beginning with blanks, "|" or "+" goes on with the
// entry before it (the blanks, one "|" or "+" after them and one blank after that are not
// part of the text); a line beginning with "-" is a comment.
std::vector<DescriptionEntry> ReadFilesBbs(std::string_view bytes);

// DESCRIPT.ION: "NAME description" or "\"NAME WITH BLANKS\" description", one line a file.
std::vector<DescriptionEntry> ReadDescriptIon(std::string_view bytes);

// The highest download count the totals line has room for.
inline constexpr uint64_t kMostDownloads = 99999999;

}  // namespace varnox::list
