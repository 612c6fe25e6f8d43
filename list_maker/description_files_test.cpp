#include "list_maker/description_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "list_maker/layout_writer.h"
#include "list_maker/text_cleanup.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/posix/posix_text_converter.h"

namespace varnox::list {
namespace {

struct Expected {
  std::string name;
  std::string description;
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

void ExpectEntries(DescriptionKind kind, const std::string& input,
                   const std::vector<Expected>& expected) {
  const std::vector<DescriptionEntry> whole =
      kind == DescriptionKind::kFilesBbs ? ReadFilesBbs(input) : ReadDescriptIon(input);
  for (const auto& entries : {whole, ReadByteByByte(kind, input)}) {
    ASSERT_EQ(entries.size(), expected.size()) << input;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].name, expected[i].name) << input;
      EXPECT_EQ(entries[i].description, expected[i].description) << input;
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
      // second blank is the text's own.
      {"A.ZIP First\r\n  second line\r\n |third\r\n+ fourth\r\n|  fifth\r\n",
       {{"A.ZIP", "First second line third fourth  fifth", {}, 1}}},
      // Comments anywhere, also between an entry and its continuation.
      {"- header comment\r\nA.ZIP Text\r\n-- note\r\n | more\r\n", {{"A.ZIP", "Text more", {}, 2}}},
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

// The list lines of a file with the description `text`, and the layout's warnings; the
// clean-up's own warnings are not these.
Layout Laid(const std::string& text, Encoding encoding) {
  platform::FakeStandardStreams streams;
  Warnings warnings(streams);
  platform::PosixTextConverter converter;
  TextCleaner cleaner(converter, warnings);
  FileEntry file;
  file.name = file.hostName = "A.ZIP";
  file.lines = {cleaner.Clean(text, encoding, "A.ZIP")};
  AreaListing area;
  ListSettings settings;
  settings.uploader = "Sysop";
  return LayoutEntry(file, area, settings);
}

// An entry goes on for a hundred thousand lines: what it keeps makes the same list, cut to its
// lines with the same warning, and the entry after it is read as ever. Where the text kept
// cannot tell how much of it will show (an escape sequence may take any number of the bytes
// after it; UTF-8 letters may become nothing), it is kept up to 64 KiB.
TEST(DescriptionReader, KeepsAnEntryAsFarAsTheListShowsIt) {
  const struct {
    const char* what;
    std::string lead;  // the entry's first line's text
    std::string line;  // each continuation line's text
    Encoding encoding;
    size_t most;  // the most the entry keeps
  } cases[] = {
      {"words", "Pralund tools", "the description goes on and on", Encoding::kCp437, 2000},
      {"an escape sequence", "\x1b[1;33mBright", "words in colour", Encoding::kCp437,
       64 * 1024 + 40},
      {"UTF-8 letters", "Caf\xC3\xA9", "\xD0\x96\xD0\xB8\xD0\xB2 \xE2\x82\xAC\xC3\xA9",
       Encoding::kUtf8, 64 * 1024 + 40},
  };
  constexpr int kLines = 100000;
  for (const auto& c : cases) {
    std::string file = "A.ZIP " + c.lead + "\r\n";
    std::string whole = c.lead;
    for (int i = 0; i < kLines; ++i) {
      file += " | " + c.line + "\r\n";
      whole += " " + c.line;
    }
    file += "NEXT.ZIP after it\r\n";
    const std::vector<DescriptionEntry> entries = ReadFilesBbs(file);
    ASSERT_EQ(entries.size(), 2u) << c.what;
    EXPECT_LE(entries[0].description.size(), c.most) << c.what;
    EXPECT_EQ(entries[1].name, "NEXT.ZIP") << c.what;
    EXPECT_EQ(entries[1].line, kLines + 2) << c.what;

    const Layout kept = Laid(entries[0].description, c.encoding);
    const Layout full = Laid(whole, c.encoding);
    EXPECT_EQ(kept.lines, full.lines) << c.what;
    ASSERT_EQ(kept.warnings.size(), 1u) << c.what;
    ASSERT_EQ(full.warnings.size(), 1u) << c.what;
    EXPECT_EQ(kept.warnings[0].what, "the description is cut to 20 lines") << c.what;
    EXPECT_EQ(full.warnings[0].what, kept.warnings[0].what) << c.what;
  }

  // Control bytes show nothing: however many lines of them come first, the words after them
  // are kept.
  std::string controls = "A.ZIP start\r\n";
  for (int i = 0; i < 2000; ++i) controls += " | \x01\x02\x03\x04\x05\x06\x07\x08\r\n";
  controls += " | the end shows\r\n";
  const std::vector<DescriptionEntry> entries = ReadFilesBbs(controls);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].description.find("the end shows"), std::string::npos);
}

// One line of a megabyte: what is kept of it makes the same list, cut to its lines with the same
// warning, and the line after it is read as ever, whether the file is read whole or in pieces.
TEST(DescriptionReader, KeepsALongLineAsFarAsTheListShowsIt) {
  const struct {
    const char* what;
    DescriptionKind kind;
    std::string head;  // the file before the long text
    std::string lead;  // what the head gives the entry's description
    std::string unit;  // the long text, this many times over
    Encoding encoding;
    std::string next;  // the line after it
    std::string nextName;
    int64_t nextLine;
  } cases[] = {
      {"an entry's line", DescriptionKind::kFilesBbs, "A.ZIP ", "", "one long line of words ",
       Encoding::kCp437, "NEXT.ZIP after it", "NEXT.ZIP", 2},
      {"a continuation line", DescriptionKind::kFilesBbs, "A.ZIP Lead\r\n | ", "Lead ",
       "one long line of words ", Encoding::kCp437, "NEXT.ZIP after it", "NEXT.ZIP", 3},
      {"a DESCRIPT.ION line", DescriptionKind::kDescriptIon, "\"a file.zip\" ", "",
       "one long line of words ", Encoding::kCp437, "next.zip after it", "next.zip", 2},
      // An odd number of bytes before two-byte letters: what is kept ends between them.
      {"UTF-8 letters", DescriptionKind::kFilesBbs, "A.ZIP Caf", "Caf", "\xC3\xA9", Encoding::kUtf8,
       "NEXT.ZIP after it", "NEXT.ZIP", 2},
  };
  for (const auto& c : cases) {
    std::string text = c.lead;
    std::string file = c.head;
    while (file.size() < 1024 * 1024) {
      text += c.unit;
      file += c.unit;
    }
    file += "\r\n" + c.next + "\r\n";
    const std::vector<DescriptionEntry> whole =
        c.kind == DescriptionKind::kFilesBbs ? ReadFilesBbs(file) : ReadDescriptIon(file);
    for (const auto& entries : {whole, ReadByteByByte(c.kind, file)}) {
      ASSERT_EQ(entries.size(), 2u) << c.what;
      EXPECT_LE(entries[0].description.size(), 66 * 1024) << c.what;
      EXPECT_EQ(entries[0].description, whole[0].description) << c.what;
      EXPECT_EQ(entries[1].name, c.nextName) << c.what;
      EXPECT_EQ(entries[1].description, "after it") << c.what;
      EXPECT_EQ(entries[1].line, c.nextLine) << c.what;
    }
    // Never cut inside a character, which the clean-up would warn of as one lost.
    if (c.encoding == Encoding::kUtf8) {
      EXPECT_TRUE(IsValidUtf8(whole[0].description));
    }
    const Layout kept = Laid(whole[0].description, c.encoding);
    const Layout full = Laid(text, c.encoding);
    EXPECT_EQ(kept.lines, full.lines) << c.what;
    ASSERT_EQ(kept.warnings.size(), 1u) << c.what;
    ASSERT_EQ(full.warnings.size(), 1u) << c.what;
    EXPECT_EQ(kept.warnings[0].what, "the description is cut to 20 lines") << c.what;
  }
}

}  // namespace
}  // namespace varnox::list
