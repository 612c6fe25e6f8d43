// The two description files that board software has always kept in an area's folder, read
// into plain entries. The bytes stay as they are: the clean-up comes after, once the file's
// code page is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "list_maker/records.h"
#include "list_maker/text_cleanup.h"
#include "services/text/utf8_evidence.h"

namespace varnox::list {

struct DescriptionEntry {
  std::string name;
  // The entry's text, a line each: the lead line's text first, then each continuation line's,
  // without the blanks at their ends; none when the entry has no text. Empty lines are kept
  // only between lines of text.
  std::vector<std::string> lines;
  std::vector<int64_t> lineNumbers;  // in the file, from 1, of each of `lines`
  std::optional<uint64_t> downloads;
  int64_t line = 0;  // where the entry begins, from 1
};

enum class DescriptionKind {
  // FILES.BBS: "NAME description" or "NAME [n] description", n the download count (blanks
  // allowed inside the brackets); a line beginning with blanks, "|" or "+" goes on with the
  // entry before it (the blanks, one "|" or "+" after them and one blank after that are not
  // part of the text, the rest is kept as it is written); a line beginning with "-" is a
  // comment. An entry naming FILES.BBS itself, ignoring case, is passed by with its lines. A file
  // that another board program wrote, with fields between the name (or the count) and the text,
  // has them left out of the text of each entry of its shape (the shapes are the table kShapes
  // in description_files.cpp).
  kFilesBbs,
  // DESCRIPT.ION: "NAME description" or "\"NAME WITH BLANKS\" description", one line a file; an
  // entry naming DESCRIPT.ION itself, ignoring case, is passed by.
  kDescriptIon,
};

// A description file read as it comes, in pieces of any size, so that it is never held whole:
// the memory it takes is what its entries keep. Lines end at LF, CR LF or a lone CR; a last
// line without an end counts. An entry keeps its lines only as far as a list can show them: a
// line sure to show takes a list line for every 79 of its bytes that are sure to show (one at
// least), and an empty line between two of them a list line; once the lines kept take more
// list lines than a description is cut to, the entry's further lines are passed by (a line that
// may come to nothing once cleaned takes none for certain, and is left out if it does). A line's
// bytes are sure to show when they are above the blank (DEL aside), come before its first escape
// sequence (which takes the bytes up to its end), and, while the file may be UTF-8, are ASCII
// (UTF-8 letters may become nothing). Where that cannot tell, an entry's lines are passed by
// once it keeps 64 KiB, each line counted with what holding it costs. A line is kept only up to
// 65 KiB (cut before a character, never inside one), so that no line longer than that is ever
// held; all its bytes are judged for the file's code page. A FILES.BBS dialect is told at
// Finish, from what each entry's lead line began with.
class DescriptionReader {
 public:
  // `eachByteAGlyph`: each byte above the blank of a text that is not UTF-8 shows as one glyph or
  // more, as in every code page of one byte a character; where it is false (UTF-8 chosen for
  // such texts too), only their ASCII bytes are sure to show.
  explicit DescriptionReader(DescriptionKind kind, bool eachByteAGlyph = true)
      : kind_(kind), eachByteAGlyph_(eachByteAGlyph) {}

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
  // Adds a line's text to the entry being read; its first `unsure` bytes are not sure to show.
  void Append(std::string_view text, size_t unsure = 0);
  // At Finish: the fields of the shape that most entries' lead lines have, left out of them.
  void LeaveOutDialectFields();

  DescriptionKind kind_;
  bool eachByteAGlyph_;
  std::vector<DescriptionEntry> entries_;
  Utf8Evidence evidence_;
  int64_t lines_ = 0;
  std::string partial_;      // a line whose end is still to come, as far as it is kept
  std::string cutSequence_;  // a character's bytes that came before the rest of it
  bool afterCr_ = false;     // the last byte fed was a CR: an LF next is part of its line end

  // The list lines that an entry's lines are sure to take, in one code page.
  struct Span {
    uint64_t lines = 0;    // those from the first line sure to show to the last
    uint64_t waiting = 0;  // empty lines after the last, which count once another follows
    bool begun = false;
    // A line with `shown` bytes sure to show.
    void Add(uint64_t shown);
  };
  // What the entry being read keeps, as list lines in either code page the file can turn out
  // to be, and as bytes.
  struct Kept {
    Span asCp437;             // bytes above the blank, DEL aside: each a glyph
    Span ascii;               // those of them that are ASCII: what shows of UTF-8 for certain
    bool validUtf8 = true;    // else the file is code page 437 for certain
    uint64_t emptyLines = 0;  // lines without text, kept once a line of text follows them
    uint64_t bytes = 0;       // what the lines cost to hold
    bool full = false;        // the entry's further lines are passed by
  } kept_;
  // For each entry, the shapes its lead line begins with: a bit each, by its place in the table.
  std::vector<uint8_t> shapes_;
};

// A whole file's entries.
std::vector<DescriptionEntry> ReadFilesBbs(std::string_view bytes);
std::vector<DescriptionEntry> ReadDescriptIon(std::string_view bytes);

// An entry's text as the description of `file`, cleaned, each change a warning about the line
// of `path` it was made in: one line is a paragraph, as an entry's text always was; more keep the
// lines as written.
void DescribeFile(const DescriptionEntry& entry, Encoding encoding, TextCleaner& cleaner,
                  std::string_view path, FileEntry& file);

// The highest download count the totals line has room for.
inline constexpr uint64_t kMostDownloads = 99999999;

}  // namespace varnox::list
