#include "list_maker/description_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "list_maker/layout_writer.h"
#include "list_maker/text_cleanup.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/posix/posix_text_locale.h"

namespace varnox::list {
namespace {

struct Expected {
  std::string name;
  std::string description;  // its lines, a line end between them
  std::optional<uint64_t> downloads;
  int64_t line;
};

// The file fed a byte at a time: its lines, CR LF ends among them, cut everywhere.
std::vector<DescriptionEntry> ReadByteByByte(DescriptionKind kind, const std::string& input) {
  DescriptionReader reader(kind);
  for (char c : input) reader.Feed(std::string_view(&c, 1));
  reader.Finish();
  return std::move(reader.Entries());
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : "\n") + lines[i];
  return joined;
}

void ExpectEntries(DescriptionKind kind, const std::string& input,
                   const std::vector<Expected>& expected) {
  const std::vector<DescriptionEntry> whole =
      kind == DescriptionKind::kFilesBbs ? ReadFilesBbs(input) : ReadDescriptIon(input);
  for (const auto& entries : {whole, ReadByteByByte(kind, input)}) {
    ASSERT_EQ(entries.size(), expected.size()) << input;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].name, expected[i].name) << input;
      EXPECT_EQ(Joined(entries[i].lines), expected[i].description) << input;
      EXPECT_EQ(entries[i].downloads, expected[i].downloads) << input;
      EXPECT_EQ(entries[i].line, expected[i].line) << input;
    }
  }
}

TEST(FilesBbs, Forms) {
  const struct {
    std::string input;
    std::vector<Expected> expected;
  } cases[] = {
      {"A.ZIP First file\r\nB.ZIP Second\r\n",
       {{"A.ZIP", "First file", std::nullopt, 1}, {"B.ZIP", "Second", std::nullopt, 2}}},
      // LF alone, a lone CR and no end on the last line.
      {"A.ZIP One\nB.ZIP Two\rC.ZIP Three",
       {{"A.ZIP", "One", {}, 1}, {"B.ZIP", "Two", {}, 2}, {"C.ZIP", "Three", {}, 3}}},
      {"A.ZIP [12] Counted\r\nB.ZIP [ 7 ] Blanks inside\r\nC.ZIP\t[0]\tTabs\r\n",
       {{"A.ZIP", "Counted", 12, 1}, {"B.ZIP", "Blanks inside", 7, 2}, {"C.ZIP", "Tabs", 0, 3}}},
      // What is not a number in brackets stays text; a count past the field is capped.
      {"A.ZIP [beta] test\r\nB.ZIP [123456789012] big\r\n",
       {{"A.ZIP", "[beta] test", {}, 1}, {"B.ZIP", "big", kMostDownloads, 2}}},
      // Continuations: blanks, "|" or "+" after blanks, one blank after them dropped; a
      // second blank is the text's own. Each is a line of the text, as it was written.
      {"A.ZIP First\r\n  second line\r\n |third\r\n+ fourth\r\n|  fifth  \r\n",
       {{"A.ZIP", "First\nsecond line\nthird\nfourth\n fifth", {}, 1}}},
      // A rule and a list of bullets stay lines; a hyphen at a line's end joins nothing.
      {"NURDEN.ZIP Tools by Dale Nurden\r\n"
       "           | -------------------------------------\r\n"
       "           | DOS based:\r\n"
       "           |   * a file finder\r\n"
       "           |   * a disk mapper, with util-\r\n"
       "           | ities for floppies\r\n",
       {{"NURDEN.ZIP",
         "Tools by Dale Nurden\n-------------------------------------\nDOS based:\n  * a file "
         "finder\n  * a disk mapper, with util-\nities for floppies",
         {},
         1}}},
      // Lines of blanks are kept between lines of text only.
      {"A.ZIP First part\r\n |\r\n     \r\n | Second part\r\n |\r\n   \r\nB.ZIP Next\r\n",
       {{"A.ZIP", "First part\n\n\nSecond part", {}, 1}, {"B.ZIP", "Next", {}, 7}}},
      // No text on the lead line: the continuations are the text.
      {"A.ZIP [4]\r\n |\r\n | Only continued\r\n | here\r\n",
       {{"A.ZIP", "Only continued\nhere", 4, 1}}},
      // Comments anywhere, also between an entry and its continuation.
      {"- header comment\r\nA.ZIP Text\r\n-- note\r\n | more\r\n",
       {{"A.ZIP", "Text\nmore", {}, 2}}},
      // The file itself, in any case, is passed by with its continuations.
      {"FILES.BBS This list\r\n | of files\r\nA.ZIP Kept\r\nFiles.Bbs [3] again\r\n",
       {{"A.ZIP", "Kept", {}, 3}}},
      // A continuation before any entry, empty lines, a name alone.
      {"  orphan\r\n\r\nALONE.TXT\r\n", {{"ALONE.TXT", "", {}, 3}}},
      // Bytes stay as they are: code page 437, UTF-8 and control bytes alike.
      {"\x80X.ZIP \xC4\xBF box \x1b[31mred\x07\r\n",
       {{"\x80X.ZIP", "\xC4\xBF box \x1b[31mred\x07", {}, 1}}},
      // Empty lines of each end, counted.
      {"\r\n\n\r\r\nA.ZIP Fifth\r\n", {{"A.ZIP", "Fifth", {}, 5}}},
  };
  for (const auto& c : cases) ExpectEntries(DescriptionKind::kFilesBbs, c.input, c.expected);
}

// An entry of 25 lines keeps those that show of it, and one more, which makes the list's
// warning that it is cut.
TEST(FilesBbs, AnEntryOfManyLinesKeepsWhatShows) {
  std::string input = "A.ZIP line 1\r\n";
  std::string kept = "line 1";
  for (size_t n = 2; n <= 25; ++n) {
    input += " | line " + std::to_string(n) + "\r\n";
    if (n <= kMostDescriptionLines + 1) kept += "\nline " + std::to_string(n);
  }
  input += "B.ZIP after it\r\n";
  ExpectEntries(DescriptionKind::kFilesBbs, input,
                {{"A.ZIP", kept, {}, 1}, {"B.ZIP", "after it", {}, 26}});
}

// Fields that other board programs put between the name and the text are left out where most
// of a file's entries with text begin with the same of them, in each entry that begins so.
TEST(FilesBbs, Dialects) {
  const struct {
    const char* what;
    std::string input;
    std::vector<Expected> expected;
  } cases[] = {
      {"a size and a date",
       "PKZ204G.EXE   202574  02-01-93  PKZip 2.04g\r\n"
       "DOOM.ZIP        2000  12-10-94  Rip and tear\r\n"
       "                                | by id Software\r\n",
       {{"PKZ204G.EXE", "PKZip 2.04g", {}, 1},
        {"DOOM.ZIP", "Rip and tear\nby id Software", {}, 2}}},
      {"a date and a size",
       "FOO.ZIP 01-02-95 12345 Foo utility\r\nBAR.ZIP 03-04-95 2345 Bar\r\n",
       {{"FOO.ZIP", "Foo utility", {}, 1}, {"BAR.ZIP", "Bar", {}, 2}}},
      {"a date, a time and a size in bytes",
       "BFDSLIST.ZIP 12/15/2010 06:50 PM 73646 Bytes Master Files Listing...\r\n"
       "BFADMQA.ZIP 12/15/2010 06:51 PM 2922 Bytes BFDS_ADM Q&A\r\n"
       "NOTE.TXT 01/02/1995 06:50pm 100 bytes Joined and small\r\n",
       {{"BFDSLIST.ZIP", "Master Files Listing...", {}, 1},
        {"BFADMQA.ZIP", "BFDS_ADM Q&A", {}, 2},
        {"NOTE.TXT", "Joined and small", {}, 3}}},
      {"a size, a date and a time",
       "FOO.ZIP 12345 1995-01-02 10:30 Foo\r\n"
       "BAR.ZIP 2,345 1995-03-04 23:59:59 Bar\r\n",
       {{"FOO.ZIP", "Foo", {}, 1}, {"BAR.ZIP", "Bar", {}, 2}}},
      {"after a count",
       "FOO.ZIP [3] 12345 01-02-95 Foo\r\nBAR.ZIP [0] 2345 03-04-95 Bar\r\n",
       {{"FOO.ZIP", "Foo", 3, 1}, {"BAR.ZIP", "Bar", 0, 2}}},
      // Entries of another shape, or of none, keep their text; so does a number after the fields.
      {"another shape in a dialect file",
       "A.ZIP 100 01-02-95 3 games in one\r\n"
       "B.ZIP 200 01-03-95 Two\r\nC.ZIP 01-04-95 300 Three\r\nD.ZIP Plain text\r\n"
       "E.ZIP 400 01-05-95 Five\r\n",
       {{"A.ZIP", "3 games in one", {}, 1},
        {"B.ZIP", "Two", {}, 2},
        {"C.ZIP", "01-04-95 300 Three", {}, 3},
        {"D.ZIP", "Plain text", {}, 4},
        {"E.ZIP", "Five", {}, 5}}},
      // Fields and no text: no text, and the continuation where there is one.
      {"fields alone",
       "A.ZIP 100 01-02-95\r\nB.ZIP 200 01-03-95\r\n |\r\n | Continued\r\n",
       {{"A.ZIP", "", {}, 1}, {"B.ZIP", "Continued", {}, 2}}},
      // Half is not most: every text as written.
      {"no shape most common",
       "A.ZIP 12345 01-02-95 One\r\nB.ZIP 01-02-95 12345 Two\r\n"
       "C.ZIP Plain three\r\nD.ZIP\r\n | Plain four\r\nE.ZIP\r\n",
       {{"A.ZIP", "12345 01-02-95 One", {}, 1},
        {"B.ZIP", "01-02-95 12345 Two", {}, 2},
        {"C.ZIP", "Plain three", {}, 3},
        {"D.ZIP", "Plain four", {}, 4},
        {"E.ZIP", "", {}, 6}}},
      {"descriptions that begin with numbers",
       "GAMES3.ZIP 3 games in one\r\n"
       "CHESS.ZIP 2 player chess\r\nFONTS.ZIP 10 fonts, 1995\r\n",
       {{"GAMES3.ZIP", "3 games in one", {}, 1},
        {"CHESS.ZIP", "2 player chess", {}, 2},
        {"FONTS.ZIP", "10 fonts, 1995", {}, 3}}},
      // What only looks like the fields: no month 13, no day 45, no digit missing, no hour 24.
      {"look-alikes",
       "A.ZIP 100 13-02-95 One\r\nB.ZIP 100 01-45-95 Two\r\n"
       "C.ZIP 100 1-2-95 Three\r\nD.ZIP 01/02/1995 24:00 100 Four\r\nE.ZIP 1,23 01-02-95 Five\r\n",
       {{"A.ZIP", "100 13-02-95 One", {}, 1},
        {"B.ZIP", "100 01-45-95 Two", {}, 2},
        {"C.ZIP", "100 1-2-95 Three", {}, 3},
        {"D.ZIP", "01/02/1995 24:00 100 Four", {}, 4},
        {"E.ZIP", "1,23 01-02-95 Five", {}, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectEntries(DescriptionKind::kFilesBbs, c.input, c.expected);
  }
}

TEST(DescriptIon, Forms) {
  const struct {
    std::string input;
    std::vector<Expected> expected;
  } cases[] = {
      {"a.zip First file\r\nb.zip  Second\n",
       {{"a.zip", "First file", {}, 1}, {"b.zip", "Second", {}, 2}}},
      {"\"name with blanks.txt\" Quoted\r\n\"unclosed name\r\n",
       {{"name with blanks.txt", "Quoted", {}, 1}, {"unclosed name", "", {}, 2}}},
      // No counters and no continuations here: every line is a file.
      {"a.zip [3] text\r\n  b.zip indented\r\n",
       {{"a.zip", "[3] text", {}, 1}, {"b.zip", "indented", {}, 2}}},
      {"\"\" nothing\r\n\r\n", {}},
      // The file itself, in any case, is passed by; fields before the text are text here.
      {"DESCRIPT.ION this file\r\n\"descript.ion\" quoted\r\na.zip 100 01-02-95 One\r\n",
       {{"a.zip", "100 01-02-95 One", {}, 3}}},
  };
  for (const auto& c : cases) ExpectEntries(DescriptionKind::kDescriptIon, c.input, c.expected);
}

TEST(DescriptionReader, TellsUtf8AsTheRuleDoesOnTheWholeFile) {
  // A line longer than what is kept of it: its bytes past that count all the same.
  const std::string longLine = "A.ZIP " + std::string(1024 * 1024, 'x');
  for (const std::string& bytes : {
           std::string("plain\r\nASCII\n"),
           std::string("caf\xC3\xA9\r\nthen\rmore\n"),
           std::string("\xC4\xBF box pairs\r\n\xCD\xBC\r\n"),
           std::string("caf\xC3\xA9\r\nbut \x82 later\r\n"),
           std::string("cut \xC3\r\n\xA9 by a line end\r\n"),
           longLine + "caf\xC3\xA9\r\n",
           "caf\xC3\xA9 " + longLine + "\x82\r\n",
           "caf\xC3\xA9 " + longLine + "\xE2\x82",
       }) {
    DescriptionReader whole(DescriptionKind::kFilesBbs);
    whole.Feed(bytes);
    whole.Finish();
    DescriptionReader inPieces(DescriptionKind::kFilesBbs);
    for (char c : bytes) inPieces.Feed(std::string_view(&c, 1));
    inPieces.Finish();
    const bool utf8 = DescriptionFileEncoding(bytes) == Encoding::kUtf8;
    EXPECT_EQ(whole.IsUtf8(), utf8) << bytes.substr(0, 80);
    EXPECT_EQ(inPieces.IsUtf8(), utf8) << bytes.substr(0, 80);
  }
}

// The list lines of a file described by an entry of `lines`, and the layout's warnings; the
// clean-up's own warnings are not these.
Layout Laid(const std::vector<std::string>& lines, Encoding encoding) {
  platform::FakeStandardStreams streams;
  Warnings warnings(streams);
  platform::posix::UseUtf8CharacterTypes();
  TextConverter converter;
  TextCleaner cleaner(converter, warnings);
  DescriptionEntry entry;
  entry.lines = lines;
  entry.lineNumbers.resize(lines.size(), 1);
  FileEntry file;
  file.name = file.hostName = "A.ZIP";
  DescribeFile(entry, encoding, cleaner, "A.ZIP", file);
  AreaListing area;
  ListSettings settings;
  settings.uploader = "Sysop";
  return LayoutEntry(file, area, settings);
}

size_t KeptBytes(const std::vector<std::string>& lines) {
  size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  return bytes;
}

// An entry goes on for a hundred thousand lines: what it keeps makes the same list, cut to its
// lines with the same warning, and the entry after it is read as ever. Where the text kept
// cannot tell how much of it will show (an escape sequence may take any number of the bytes
// after it on its line; UTF-8 letters may become nothing), it is kept up to 64 KiB.
TEST(DescriptionReader, KeepsAnEntryAsFarAsTheListShowsIt) {
  const struct {
    const char* what;
    std::string lead;  // the entry's first line's text
    std::string line;  // each continuation line's text
    Encoding encoding;
    size_t most;  // the most bytes of text the entry keeps
  } cases[] = {
      {"words", "Pralund tools", "the description goes on and on", Encoding::kCp437, 700},
      {"an escape sequence", "\x1b[1;33mBright", "\x1b[1;33mwords in colour", Encoding::kCp437,
       64 * 1024},
      {"escape sequences after words", "Bright", "words \x1b[1;33min colour", Encoding::kCp437,
       700},
      {"UTF-8 letters", "Caf\xC3\xA9", "\xD0\x96\xD0\xB8\xD0\xB2 \xE2\x82\xAC\xC3\xA9",
       Encoding::kUtf8, 64 * 1024},
  };
  constexpr int kLines = 100000;
  for (const auto& c : cases) {
    std::string file = "A.ZIP " + c.lead + "\r\n";
    std::vector<std::string> whole = {c.lead};
    for (int i = 0; i < kLines; ++i) {
      file += " | " + c.line + "\r\n";
      whole.push_back(c.line);
    }
    file += "NEXT.ZIP after it\r\n";
    const std::vector<DescriptionEntry> entries = ReadFilesBbs(file);
    ASSERT_EQ(entries.size(), 2u) << c.what;
    EXPECT_LE(KeptBytes(entries[0].lines), c.most) << c.what;
    EXPECT_EQ(entries[1].name, "NEXT.ZIP") << c.what;
    EXPECT_EQ(entries[1].line, kLines + 2) << c.what;

    const Layout kept = Laid(entries[0].lines, c.encoding);
    const Layout full = Laid(whole, c.encoding);
    EXPECT_EQ(kept.lines, full.lines) << c.what;
    ASSERT_EQ(kept.warnings.size(), 1u) << c.what;
    ASSERT_EQ(full.warnings.size(), 1u) << c.what;
    EXPECT_EQ(kept.warnings[0].what, "the description is cut to 20 lines") << c.what;
    EXPECT_EQ(full.warnings[0].what, kept.warnings[0].what) << c.what;
  }

  // Control bytes show nothing, and a line of them comes to none: after a thousand lines of
  // them, the words are kept, and the list shows them after the first line.
  std::string controls = "A.ZIP start\r\n";
  for (int i = 0; i < 1000; ++i) controls += " | \x01\x02\x03\x04\x05\x06\x07\x08\r\n";
  controls += " | the end shows\r\n";
  const std::vector<DescriptionEntry> entries = ReadFilesBbs(controls);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_FALSE(entries[0].lines.empty());
  EXPECT_EQ(entries[0].lines.back(), "the end shows");
  const Layout laid = Laid(entries[0].lines, Encoding::kCp437);
  ASSERT_GE(laid.lines.size(), 2u);
  EXPECT_NE(laid.lines[1].find("the end shows"), std::string::npos);
}

// Where UTF-8 is the code page of texts that are not UTF-8 throughout, three bytes of a letter
// show as one glyph: only ASCII bytes are sure, and the lines that show are all kept.
TEST(DescriptionReader, KeepsWhatShowsWhereABytesGlyphIsNotSure) {
  std::string kanji;
  for (int i = 0; i < 40; ++i) kanji += "\xE6\xBC\xA2";
  std::string file = "J.ZIP 01 \xFF" + kanji + "\r\n";
  for (int i = 2; i <= 15; ++i) file += " | " + std::to_string(i) + " " + kanji + "\r\n";
  DescriptionReader reader(DescriptionKind::kFilesBbs, false);
  reader.Feed(file);
  reader.Finish();
  ASSERT_EQ(reader.Entries().size(), 1u);
  EXPECT_EQ(reader.Entries()[0].lines.size(), 15u);
}

// One line of a megabyte: what is kept of it makes the same list, cut to its lines with the same
// warning, and the line after it is read as ever, whether the file is read whole or in pieces.
TEST(DescriptionReader, KeepsALongLineAsFarAsTheListShowsIt) {
  const struct {
    const char* what;
    DescriptionKind kind;
    std::string head;                 // the file before the long text
    std::vector<std::string> before;  // the lines the head gives the entry's description
    std::string lead;                 // what the head gives the long line
    std::string unit;                 // the long text, this many times over
    Encoding encoding;
    std::string next;  // the line after it
    std::string nextName;
    int64_t nextLine;
  } cases[] = {
      {"an entry's line",
       DescriptionKind::kFilesBbs,
       "A.ZIP ",
       {},
       "",
       "one long line of words ",
       Encoding::kCp437,
       "NEXT.ZIP after it",
       "NEXT.ZIP",
       2},
      {"a continuation line",
       DescriptionKind::kFilesBbs,
       "A.ZIP Lead\r\n | ",
       {"Lead"},
       "",
       "one long line of words ",
       Encoding::kCp437,
       "NEXT.ZIP after it",
       "NEXT.ZIP",
       3},
      {"a DESCRIPT.ION line",
       DescriptionKind::kDescriptIon,
       "\"a file.zip\" ",
       {},
       "",
       "one long line of words ",
       Encoding::kCp437,
       "next.zip after it",
       "next.zip",
       2},
      // An odd number of bytes before two-byte letters: what is kept ends between them.
      {"UTF-8 letters",
       DescriptionKind::kFilesBbs,
       "A.ZIP Caf",
       {},
       "Caf",
       "\xC3\xA9",
       Encoding::kUtf8,
       "NEXT.ZIP after it",
       "NEXT.ZIP",
       2},
  };
  for (const auto& c : cases) {
    std::string text = c.lead;
    std::string file = c.head;
    while (file.size() < 1024 * 1024) {
      text += c.unit;
      file += c.unit;
    }
    std::vector<std::string> fullLines = c.before;
    fullLines.push_back(text);
    file += "\r\n" + c.next + "\r\n";
    const std::vector<DescriptionEntry> whole =
        c.kind == DescriptionKind::kFilesBbs ? ReadFilesBbs(file) : ReadDescriptIon(file);
    for (const auto& entries : {whole, ReadByteByByte(c.kind, file)}) {
      ASSERT_EQ(entries.size(), 2u) << c.what;
      EXPECT_LE(KeptBytes(entries[0].lines), 66 * 1024) << c.what;
      EXPECT_EQ(entries[0].lines, whole[0].lines) << c.what;
      EXPECT_EQ(entries[1].name, c.nextName) << c.what;
      EXPECT_EQ(entries[1].lines, std::vector<std::string>{"after it"}) << c.what;
      EXPECT_EQ(entries[1].line, c.nextLine) << c.what;
    }
    ASSERT_EQ(whole[0].lines.size(), c.before.size() + 1) << c.what;
    // Never cut inside a character, which the clean-up would warn of as one lost.
    if (c.encoding == Encoding::kUtf8) {
      EXPECT_TRUE(IsValidUtf8(whole[0].lines.back()));
    }
    const Layout kept = Laid(whole[0].lines, c.encoding);
    const Layout full = Laid(fullLines, c.encoding);
    EXPECT_EQ(kept.lines, full.lines) << c.what;
    ASSERT_EQ(kept.warnings.size(), 1u) << c.what;
    ASSERT_EQ(full.warnings.size(), 1u) << c.what;
    EXPECT_EQ(kept.warnings[0].what, "the description is cut to 20 lines") << c.what;
  }
}

}  // namespace
}  // namespace varnox::list
