// The two description files that board software has always kept in an area's folder, read
// into plain entries. The bytes stay as they are: the clean-up comes after, once the file's
// code page is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/text/utf8_evidence.h"

namespace varnox::list {

struct DescriptionEntry {
  std::string name;
  std::string description;  // the lines of the entry joined by blanks
  std::optional<uint64_t> downloads;
  int64_t line = 0;  // where the entry begins, from 1
};

enum class DescriptionKind {
  // FILES.BBS: "NAME description" or "NAME [n] description", n the download count (blanks
  // allowed inside the brackets); a line beginning with blanks, "|" or "+" goes on with the
  // entry before it (the blanks, one "|" or "+" after them and one blank after that are not
  // part of the text); a line beginning with "-" is a comment.
  kFilesBbs,
  // DESCRIPT.ION: "NAME description" or "\"NAME WITH BLANKS\" description", one line a file.
  kDescriptIon,
};

// A description file read as it comes, in pieces of any size, so that it is never held whole:
// the memory it takes is what its entries keep. Lines end at LF, CR LF or a lone CR; a last
// line without an end counts. An entry keeps its description only as far as a list can show
// it: once the bytes kept that are sure to show are more than the lines a description is cut
// to can hold, the layout cuts the text inside them whatever follows, and the entry's further
// lines are passed by. Where the bytes kept cannot tell how many will show (an escape sequence
// takes the bytes up to its end; UTF-8 letters may become nothing), its lines are passed by
// once it keeps 64 KiB. A line is kept only up to 65 KiB (cut before a character, never
// inside one), so that no line longer than that is ever held; all its bytes are judged for
// the file's code page.
class DescriptionReader {
 public:
  explicit DescriptionReader(DescriptionKind kind) : kind_(kind) {}

  // The file's next bytes.
  void Feed(std::string_view bytes);
  // After the last bytes: the last line, if it has no end, is read.
  void Finish();

  // The entries, in the order of their lines, once the file is finished.
  std::vector<DescriptionEntry>& Entries() { return entries_; }
  // Whether the whole file is UTF-8 by the rule that tells it from code page 437.
  bool IsUtf8() const { return evidence_.IsUtf8(); }

 private:
  // As much of the line whose end is still to come as is kept.
  void KeepPart(std::string_view bytes);
  // A line's bytes, or the next of them, for the code page; `lineEnds` after its last.
  void Judge(std::string_view bytes, bool lineEnds);
  void Line(std::string_view line);
  void FilesBbsLine(std::string_view line);
  void DescriptIonLine(std::string_view line);
  // Adds a line's text to the entry being read, with a blank between.
  void Append(std::string_view text);

  DescriptionKind kind_;
  std::vector<DescriptionEntry> entries_;
  Utf8Evidence evidence_;
  int64_t lines_ = 0;
  std::string partial_;      // a line whose end is still to come, as far as it is kept
  std::string cutSequence_;  // a character's bytes that came before the rest of it
  bool afterCr_ = false;     // the last byte fed was a CR: an LF next is part of its line end

  // What the entry being read keeps: how many of its bytes are sure to show, in either code
  // page the file can turn out to be, and whether that count holds at all.
  struct Kept {
    uint64_t shownAsCp437 = 0;  // bytes above the blank, DEL aside: each a glyph
    uint64_t shownAscii = 0;    // those of them that are ASCII: what shows of UTF-8 for certain
    bool validUtf8 = true;      // else the file is code page 437 for certain
    bool escape = false;        // an ESC: the count no longer holds
    bool full = false;          // the entry's further lines are passed by
  } kept_;
};

// A whole file's entries.
std::vector<DescriptionEntry> ReadFilesBbs(std::string_view bytes);
std::vector<DescriptionEntry> ReadDescriptIon(std::string_view bytes);

// The highest download count the totals line has room for.
inline constexpr uint64_t kMostDownloads = 99999999;

}  // namespace varnox::list
