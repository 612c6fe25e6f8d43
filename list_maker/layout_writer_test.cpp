#include "list_maker/layout_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "list_maker/line_check.h"

namespace varnox::list {
namespace {

// Kept as std::string so that they can be joined to literals with +.
const std::string kBar = "\xB3";
const std::string kCorner = "\xDA";

// The fixed date shows up as 12-22-26 in the preamble and the summary, and "Sysop" stands in where
// a file has no uploader of its own.
ListSettings Settings() {
  ListSettings settings;
  settings.board = "The Pralund BBS";
  settings.note = "Call The Pralund BBS again soon";
  settings.uploader = "Sysop";
  settings.today = {2026, 12, 22};
  return settings;
}

FileEntry File(std::string name, std::string description, uint64_t size = 1234) {
  FileEntry file;
  file.name = name;
  file.hostName = std::move(name);
  if (!description.empty()) file.lines.push_back(std::move(description));
  file.size = size;
  file.date = {1991, 3, 14};
  return file;
}

AreaListing Area(std::vector<FileEntry> files, std::string title = "Utilities", int number = 1) {
  AreaListing area;
  area.number = number;
  area.title = std::move(title);
  area.folder = "/bbs/utils";
  area.files = std::move(files);
  return area;
}

// `first` counts from 1, like the columns in the layout. A line that ends before it gives "" where
// substr could throw, so a short line shows up as a failed comparison.
std::string Column(const std::string& line, size_t first, size_t count) {
  return line.size() < first ? "" : line.substr(first - 1, count);
}

// The lines of one entry block in an area of that entry alone: after the box and its gap.
std::vector<std::string> Block(const Layout& layout) {
  // Needs a layout of at least 4 lines. The strings are copied, so the layout may be a temporary.
  return {layout.lines.begin() + 4, layout.lines.end()};
}

TEST(LayoutArea, TheBoxAndTheTitle) {
  const struct {
    std::string title;
    int number;
    std::string tag;         // columns 3 to 12
    std::string shownTitle;  // columns 15 to 77, trimmed
    std::string warning = "";
  } cases[] = {
      {"Utilities and archivers", 1, " Area 1   ", "Utilities and archivers"},
      {"Doors", 9999, " Area 9999", "Doors"},
      {std::string(70, 'x') + "END", 12, " Area 12  ", std::string(63, 'x'),
       "the title is cut to 63 bytes"},
      {std::string(64, 'x'), 3, " Area 3   ", std::string(63, 'x'), "the title is cut to 63 bytes"},
      {std::string(63, 'x'), 3, " Area 3   ", std::string(63, 'x')},
      // Blanks past the box's edge lose nothing.
      {std::string(63, 'x') + "   ", 3, " Area 3   ", std::string(63, 'x')},
  };
  for (const auto& c : cases) {
    const Layout layout = LayoutArea(Area({}, c.title, c.number), Settings());
    // An empty area is its box and one gap line alone.
    ASSERT_EQ(layout.lines.size(), 4u) << c.title;
    const std::string& top = layout.lines[0];
    EXPECT_EQ(top,
              " " + kCorner + std::string(10, '\xC4') + "\xC2" + std::string(64, '\xC4') + "\xBF")
        << c.title;
    const std::string& title = layout.lines[1];
    ASSERT_EQ(title.size(), 78u) << c.title;
    EXPECT_EQ(Column(title, 1, 2), " " + kBar) << c.title;
    EXPECT_EQ(Column(title, 3, 10), c.tag) << c.title;
    EXPECT_EQ(Column(title, 13, 2), kBar + " ") << c.title;
    std::string shown = Column(title, 15, 63);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.shownTitle) << c.title;
    EXPECT_EQ(Column(title, 78, 1), kBar) << c.title;
    EXPECT_EQ(layout.lines[2],
              " \xC0" + std::string(10, '\xC4') + "\xC1" + std::string(64, '\xC4') + "\xD9");
    EXPECT_EQ(layout.lines[3], "");
    if (c.warning.empty()) {
      EXPECT_TRUE(layout.warnings.empty()) << c.title;
    } else {
      ASSERT_EQ(layout.warnings.size(), 1u) << c.title;
      EXPECT_EQ(layout.warnings[0].subject, "area " + std::to_string(c.number) + " (/bbs/utils)");
      EXPECT_EQ(layout.warnings[0].what, c.warning);
    }
  }
}

// With --area-totals the figures end the title's field, the title cut first to leave them
// room; offline entries are not counted, as the summary does not count them.
TEST(LayoutArea, TheAreasTotalsEndItsTitle) {
  FileEntry offline = File("GONE.ZIP", "Not here", 5000);
  offline.offline = true;
  const std::vector<FileEntry> two = {File("A.ZIP", "", 1234), File("B.ZIP", "", 2000000), offline};
  const std::string x63(63, 'x');
  const struct {
    std::string title;
    int number;
    std::vector<FileEntry> files;
    std::string shownTitle;  // columns 15 to 77, trimmed
    std::string titlePart;   // what TitleWithoutTotals gives of them
    std::string warning = "";
  } cases[] = {
      {"Utilities", 1, two, "Utilities (2 files, 1955K)", "Utilities"},
      {"Doors", 9999, {}, "Doors (0 files, 0 bytes)", "Doors"},
      {"One", 7, {File("A.ZIP", "", 9999)}, "One (1 file, 9999 bytes)", "One"},
      // A title that fits the field alone is cut for the figures without a word.
      {x63, 9999, two, std::string(46, 'x') + " (2 files, 1955K)", std::string(46, 'x')},
      {std::string(47, 'y'), 9999, two, std::string(46, 'y') + " (2 files, 1955K)",
       std::string(46, 'y')},
      // A title just short enough for the figures' room is kept whole.
      {std::string(46, 'z'), 9999, two, std::string(46, 'z') + " (2 files, 1955K)",
       std::string(46, 'z')},
      {std::string(70, 'x') + "END",
       12,
       {},
       std::string(44, 'x') + " (0 files, 0 bytes)",
       std::string(44, 'x'),
       "the title is cut to 44 bytes, the area's totals after it"},
      // A cut that ends at a blank leaves no blank before the figures but the one.
      {std::string(45, 'a') + " bbbb", 3, two, std::string(45, 'a') + " (2 files, 1955K)",
       std::string(45, 'a')},
      {"Blanks at the end   ", 3, {}, "Blanks at the end (0 files, 0 bytes)", "Blanks at the end"},
      {"", 3, {}, "(0 files, 0 bytes)", ""},
  };
  ListSettings settings = Settings();
  settings.areaTotals = true;
  for (const auto& c : cases) {
    const Layout layout = LayoutAreaBox(Area(c.files, c.title, c.number), settings);
    ASSERT_EQ(layout.lines.size(), 4u) << c.title;
    const std::string& title = layout.lines[1];
    ASSERT_EQ(title.size(), 78u) << c.title;
    std::string tag = " Area " + std::to_string(c.number);
    EXPECT_EQ(Column(title, 3, 10), tag.append(10 - tag.size(), ' ')) << c.title;
    EXPECT_EQ(Column(title, 13, 2), kBar + " ") << c.title;
    const std::string field = Column(title, 15, 63);
    EXPECT_EQ(field.find('\xB3'), std::string::npos) << c.title;
    std::string shown = field;
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.shownTitle) << c.title;
    EXPECT_EQ(TitleWithoutTotals(field), c.titlePart) << c.title;
    EXPECT_EQ(Column(title, 78, 1), kBar) << c.title;
    EXPECT_EQ(MisreadColumn(LineKind::kAreaTitle, title), 0u) << c.title;
    std::vector<std::string> warnings;
    for (const LayoutWarning& warning : layout.warnings) warnings.push_back(warning.what);
    EXPECT_EQ(warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
        << c.title;
  }
  // Without the option the same areas are as they always were.
  EXPECT_EQ(LayoutAreaBox(Area(two, "Utilities"), Settings()).lines[1],
            " " + kBar + " Area 1   " + kBar + " Utilities" + std::string(54, ' ') + kBar);
}

TEST(LayoutPieces, AreaTotalsAndTheirRecognition) {
  const ByteTotal most = ~ByteTotal{0};
  const struct {
    uint64_t files;
    ByteTotal bytes;
    std::string text;
  } made[] = {
      {0, 0, "(0 files, 0 bytes)"},
      {1, 1, "(1 file, 1 bytes)"},
      {2, 9999, "(2 files, 9999 bytes)"},
      {2, 10000, "(2 files, 10K)"},
      {12, 3456789, "(12 files, 3376K)"},
      {1234, 10239998976ULL, "(1,234 files, 9766M)"},
      {1000000, ByteTotal{UINT64_MAX} * 3, "(1,000,000 files, 48E)"},
      // The longest there can be, and still 10 bytes of a title before it.
      {UINT64_MAX, most, "(18,446,744,073,709,551,615 files, 281474976710656Y)"},
  };
  for (const auto& c : made) {
    EXPECT_EQ(AreaTotalsText(c.files, c.bytes), c.text);
    EXPECT_LE(c.text.size(), 52u);
    EXPECT_EQ(TitleWithoutTotals("Title " + c.text), "Title") << c.text;
    EXPECT_EQ(TitleWithoutTotals(c.text + "   "), "") << c.text;
  }
  // A title that only looks like one with totals is kept whole, without its blanks at the end.
  for (const std::string title :
       {"Games", "Games (1 files, 2K)", "Games (2 file, 2K)", "Games (12 files, 3376KB)",
        "Games(12 files, 1K)", "Games (1,2 files, 1K)", "Games (012 files, 1K)",
        "Games (12 files, 01K)", "Games (12 files, 1Q)", "Games (12 files, 1K) extra",
        "Games (12 files,1K)", "Games (files, 1K)", "Games (12 files, K)", "Games ()",
        "Games (99,999,999,999,999,999,999 files, 1K)", "Games (12 files, 1 byte)"}) {
    EXPECT_EQ(TitleWithoutTotals(title + "  "), title) << title;
  }
}

// Every date of the list in the format chosen: the entries', the preamble's and the summary's.
TEST(LayoutPieces, DatesInEachFormat) {
  const struct {
    DateFormat format;
    std::string entry;  // 1991-03-14
    std::string today;  // 2026-12-22
  } cases[] = {
      {DateFormat::kMdy, "03-14-91", "12-22-26"},
      {DateFormat::kDmy, "14-03-91", "22-12-26"},
      {DateFormat::kYmd, "91-03-14", "26-12-22"},
  };
  for (const auto& c : cases) {
    ListSettings settings = Settings();
    settings.dateFormat = c.format;
    EXPECT_EQ(DateText({1991, 3, 14}, c.format), c.entry);
    EXPECT_EQ(DateText({2000, 1, 2}, c.format).size(), 8u);
    EXPECT_EQ(Block(LayoutArea(Area({File("A.ZIP", "Text")}), settings))[0],
              "A.ZIP            1234 " + c.entry + "  Text");
    EXPECT_EQ(Block(LayoutArea(Area({File("a_long_name.tar.gz", "")}), settings))[1],
              std::string(13, ' ') + "    1234 " + c.entry);
    EXPECT_EQ(LayoutPreamble(settings).lines[1], "Made on " + c.today);
    // The last line keeps the words that tell a list of varnox-list's own.
    EXPECT_EQ(LayoutSummary({1, 1, 1}, settings).lines.back(),
              "   This list was made on " + c.today);
  }
  EXPECT_EQ(DateText({2000, 1, 2}), "01-02-00") << "MM-DD-YY unless told";
}

// A bar inside the title would be taken for the end of its field. "Games " fills columns 15 to 20,
// so the bar is in column 21, and the test wants it mended, reported there and accepted on a
// second check.
TEST(LayoutArea, ABarInTheTitleIsMended) {
  const Layout layout = LayoutArea(Area({}, "Games " + kBar + " fun"), Settings());
  EXPECT_EQ(Column(layout.lines[1], 15, 12), "Games | fun ");
  EXPECT_EQ(MisreadColumn(LineKind::kAreaTitle, layout.lines[1]), 0u);
  ASSERT_EQ(layout.warnings.size(), 1u);
  EXPECT_NE(layout.warnings[0].what.find("0xB3 at column 21"), std::string::npos);
}

TEST(LayoutArea, EntryBlocks) {
  const std::string rule = std::string(13, ' ') + std::string(50, '-');
  const std::string totals = "   Downloads . . :       0  Rated:           Uploader : Sysop";
  const std::string cont = std::string(13, ' ') + kBar + " ";
  const std::string sizeLine = std::string(13, ' ') + "    1234 03-14-91";  // a long name's
  const struct {
    const char* what;
    FileEntry file;
    std::vector<std::string> expected;  // the block, its gap line included
    size_t warnings;
  } cases[] = {
      {"a short name and description",
       File("PKARC36.ZIP", "Archive utility", 104321),
       {"PKARC36.ZIP    104321 03-14-91  Archive utility", rule, totals, ""},
       0},
      {"an empty description",
       File("A.ZIP", ""),
       {"A.ZIP            1234 03-14-91", rule, totals, ""},
       0},
      {"a description wrapped at its columns",
       File("B.ZIP",
            std::string(40, 'a') + " " + std::string(10, 'b') + " " + std::string(60, 'c') + " d"),
       {"B.ZIP            1234 03-14-91  " + std::string(40, 'a'), cont + std::string(10, 'b'),
        cont + std::string(60, 'c') + " d", rule, totals, ""},
       0},
      {"a word longer than its columns",
       File("C.ZIP", std::string(100, 'w')),
       {"C.ZIP            1234 03-14-91  " + std::string(47, 'w'), cont + std::string(53, 'w'),
        rule, totals, ""},
       0},
      {"a long name alone on its line, its size, date and description below",
       File("a_very_long_file_name.tar.gz", "Sources"),
       {"a_very_long_file_name.tar.gz", sizeLine + "  Sources", rule, totals, ""},
       0},
      {"a name of 13 bytes",
       File("ABCDEFGHI.ZIP", "Thirteen"),
       {"ABCDEFGHI.ZIP", sizeLine + "  Thirteen", rule, totals, ""},
       0},
      {"a name of 40 bytes, a description wrapped below it",
       File(std::string(36, 'n') + ".zip", std::string(40, 'a') + " " + std::string(10, 'b')),
       {std::string(36, 'n') + ".zip", sizeLine + "  " + std::string(40, 'a'),
        cont + std::string(10, 'b'), rule, totals, ""},
       0},
      {"a name of 90 bytes, the one line past column 79",
       File(std::string(86, 'n') + ".zip", "Long"),
       {std::string(86, 'n') + ".zip", sizeLine + "  Long", rule, totals, ""},
       0},
      {"a long name with blanks",
       File("My Program v1.zip", "Mine"),
       {"My Program v1.zip", sizeLine + "  Mine", rule, totals, ""},
       0},
      {"a short name with blanks",
       File("A B.ZIP", "Short"),
       {"A B.ZIP          1234 03-14-91  Short", rule, totals, ""},
       0},
      {"a long name without a description",
       File("no_description_here.txt", ""),
       {"no_description_here.txt", sizeLine, rule, totals, ""},
       0},
      {"a name whose second byte is a box corner",
       File("x" + kCorner + "Y.ZIP", "Text"),
       {"x+Y.ZIP          1234 03-14-91  Text", rule, totals, ""},
       1},
      {"a long name of single lines, which would be the summary rule",
       File(std::string(40, '\xC4'), "Text"),
       {std::string(2, '\xC4') + "-" + std::string(37, '\xC4'), sizeLine + "  Text", rule, totals,
        ""},
       1},
      {"a long name of blanks alone, where a gap line could stand",
       File(std::string(14, ' '), "Blank"),
       {"?" + std::string(13, ' '), sizeLine + "  Blank", rule, totals, ""},
       1},
      {"a long name drawn as a box top",
       File("\xDA" + std::string(12, '\xC4') + "\xBF", "Boxed"),
       {"+" + std::string(12, '\xC4') + "\xBF", sizeLine + "  Boxed", rule, totals, ""},
       1},
      {"a long name that merely ends in a corner",
       File("corner_of_the_room\xBF", "Room"),
       {"corner_of_the_room\xBF", sizeLine + "  Room", rule, totals, ""},
       0},
      {"runs of 30 hyphens and of single lines in the description",
       File("D.ZIP", std::string(30, '-') + " " + std::string(30, '\xC4')),
       {"D.ZIP            1234 03-14-91  " + std::string(30, '-'), cont + std::string(30, '\xC4'),
        rule, totals, ""},
       0},
      {"a huge size",
       File("E.ISO", "", 100000000),
       {"E.ISO          97657K 03-14-91", rule, totals, ""},
       0},
  };
  for (const auto& c : cases) {
    const Layout layout = LayoutArea(Area({c.file}), Settings());
    EXPECT_EQ(Block(layout), c.expected) << c.what;
    EXPECT_EQ(layout.warnings.size(), c.warnings) << c.what;
    for (size_t i = 1; i < layout.lines.size(); ++i) {
      if (i != 4 || c.file.name.size() <= kMostColumns) {
        EXPECT_LE(layout.lines[i].size(), kMostColumns) << c.what << ", line " << i;
      }
    }
  }
}

// Gives a count of ten digits and an uploader of 40 bytes, both too wide. The count has to become
// 99999999 and the uploader has to be cut, with each label still in its own columns.
TEST(LayoutArea, TotalsLineValuesStayInTheirFields) {
  FileEntry file = File("A.ZIP", "");
  file.downloads = 1234567890;
  ListSettings settings = Settings();
  settings.uploader = std::string(40, 'U');
  // With no description there is no entry line, so the lead is at 4, the rule at 5 and the totals
  // at 6.
  const std::string totals = LayoutArea(Area({file}), settings).lines[6];
  EXPECT_EQ(Column(totals, 1, 18), "   Downloads . . :");
  EXPECT_EQ(Column(totals, 19, 9), "99999999 ");
  EXPECT_EQ(Column(totals, 28, 8), " Rated: ");
  EXPECT_EQ(Column(totals, 36, 9), std::string(9, ' '));
  EXPECT_EQ(Column(totals, 45, 12), " Uploader : ");
  EXPECT_EQ(totals.size(), kMostColumns);
}

TEST(LayoutArea, AnOfflineEntry) {
  FileEntry file = File("GONE.ZIP", "Not here");
  file.offline = true;
  file.downloads = 5;
  const Layout layout = LayoutArea(Area({file}), Settings());
  EXPECT_EQ(layout.lines[4], "GONE.ZIP      offline           Not here");
  EXPECT_EQ(Column(layout.lines[6], 19, 8), "       5");
  file.name = "gone_for_good.zip";
  const Layout longName = LayoutArea(Area({file}), Settings());
  EXPECT_EQ(Block(longName)[0], "gone_for_good.zip");
  EXPECT_EQ(Block(longName)[1],
            std::string(13, ' ') + " offline" + std::string(11, ' ') + "Not here");
}

TEST(LayoutArea, ADescriptionIsCutAtTwentyLines) {
  std::string words;
  // The words alone come to 1290 bytes, while 20 lines hold at most 47 + 19 * 64 = 1263, so the
  // text overflows however it is wrapped.
  for (int i = 0; i < 200; ++i) words += "word" + std::to_string(i) + " ";
  const Layout layout = LayoutArea(Area({File("A.ZIP", words)}), Settings());
  // The box (4 lines), 20 of description, the rule, the totals and the gap.
  EXPECT_EQ(layout.lines.size(), 4u + 20 + 3);
  EXPECT_EQ(layout.warnings.size(), 1u);
}

// The notes cover the three ways of centring: 58 bytes leave 7 blanks on each side plus the
// frame's own, none at all gives 74 blanks, and 100 bytes are cut to 72 without a warning.
TEST(LayoutSummary, TheRuleAndFiveLines) {
  const struct {
    std::string note;
    std::string noteLine;
  } cases[] = {
      {"Call The Pralund BBS again soon - new uploads every night!",
       " \xBA        Call The Pralund BBS again soon - new uploads every night!        \xBA"},
      {"", " \xBA" + std::string(74, ' ') + "\xBA"},
      {std::string(100, 'n'), " \xBA " + std::string(72, 'n') + " \xBA"},
  };
  for (const auto& c : cases) {
    ListSettings settings = Settings();
    settings.note = c.note;
    // Areas, files and bytes, in that order.
    const Layout layout = LayoutSummary({3, 6, 757618}, settings);
    ASSERT_EQ(layout.lines.size(), 6u);
    EXPECT_EQ(layout.lines[0], "  " + std::string(76, '\xC4'));
    EXPECT_EQ(layout.lines[1],
              "   Total areas: 3        Total files: 6        Total bytes: 757,618");
    EXPECT_EQ(layout.lines[2], " \xC9" + std::string(74, '\xCD') + "\xBB");
    EXPECT_EQ(layout.lines[3], c.noteLine) << c.note;
    EXPECT_EQ(layout.lines[4], " \xC8" + std::string(74, '\xCD') + "\xBC");
    EXPECT_EQ(layout.lines[5], "   This list was made on 12-22-26");
    EXPECT_TRUE(layout.warnings.empty());
  }
}

// A board name that starts like the top of a box would make the preamble look like an area.
// Replacing the corner is enough: the single line after it stays, and there is one warning.
TEST(LayoutPreamble, NothingInItLooksLikeABoxTop) {
  ListSettings settings = Settings();
  settings.board = kCorner + "\xC4 Board";
  const Layout layout = LayoutPreamble(settings);
  ASSERT_FALSE(layout.lines.empty());
  EXPECT_EQ(layout.lines[0], "+\xC4 Board - Master File Listing");
  EXPECT_EQ(layout.lines[1], "Made on 12-22-26");
  for (const std::string& line : layout.lines) {
    EXPECT_EQ(MisreadColumn(LineKind::kPreamble, line), 0u) << line;
  }
  EXPECT_EQ(layout.warnings.size(), 1u);
}

// The first line always ends with "Master File Listing": a name too long is cut instead.
TEST(LayoutPreamble, TheBoardsNameIsCutNeverTheListingsName) {
  const struct {
    std::string board;
    std::string first;
  } cases[] = {
      {"", "Master File Listing"},
      {std::string(57, 'b'), std::string(57, 'b') + " - Master File Listing"},
      {std::string(58, 'b'), std::string(57, 'b') + " - Master File Listing"},
      {std::string(200, 'b'), std::string(57, 'b') + " - Master File Listing"},
  };
  for (const auto& c : cases) {
    ListSettings settings = Settings();
    settings.board = c.board;
    const Layout layout = LayoutPreamble(settings);
    ASSERT_FALSE(layout.lines.empty());
    EXPECT_EQ(layout.lines[0], c.first) << c.board.size();
    EXPECT_LE(layout.lines[0].size(), kMostColumns);
  }
}

TEST(LayoutPieces, SizesAndNumbers) {
  const struct {
    uint64_t size;
    std::string field;
  } sizes[] = {
      {0, "       0"},
      {99999999, "99999999"},
      {100000000, "  97657K"},
      {10239998976ULL, "9999999K"},
      {10239998977ULL, "   9766M"},
      {UINT64_MAX, "9999999M"},
  };
  for (const auto& c : sizes) EXPECT_EQ(SizeField(File("A", "", c.size)), c.field) << c.size;
  EXPECT_EQ(WithThousands(0), "0");
  EXPECT_EQ(WithThousands(999), "999");
  EXPECT_EQ(WithThousands(1000), "1,000");
  EXPECT_EQ(WithThousands(1234567890), "1,234,567,890");
  EXPECT_EQ(WithThousands(ByteTotal{UINT64_MAX} * 3), "55,340,232,221,128,654,845");
  EXPECT_EQ(DateText({2000, 1, 2}), "01-02-00");
}

TEST(LineCheck, KindsAsVarnoxReadsThem) {
  const std::string rule34 = std::string(13, ' ') + std::string(21, '-');
  const struct {
    LineKind kind;
    std::string line;
    size_t column;
  } cases[] = {
      {LineKind::kGap, "", 0},
      {LineKind::kGap, " ", 1},  // a line of blanks starts an entry block
      {LineKind::kEntryLead, "", 1},
      {LineKind::kEntryLead, " " + kCorner + "X", 2},
      {LineKind::kEntryLead, "  " + std::string(30, '\xC4'), 3},
      {LineKind::kEntryLead, "  " + std::string(29, '\xC4'), 0},
      {LineKind::kEntryLead, std::string(14, ' '), 1},
      {LineKind::kEntryLead, "   " + kCorner + std::string(20, '\xC4') + "\xBF", 4},
      {LineKind::kEntryLead, "\xC4\xC4\xC2\xC4\xBF  ", 1},
      {LineKind::kEntryLead, "\xC4\xBF", 0},
      {LineKind::kEntryLine, rule34, 0},  // 34 bytes never end a block
      {LineKind::kEntryLine, rule34 + "-", 14},
      {LineKind::kBlockRule, rule34 + "-", 0},
      // A long name's size line, hyphens after it or not, is read as a description line.
      {LineKind::kEntrySizeLine,
       std::string(13, ' ') + "    1234 03-14-91  " + std::string(47, '-'), 0},
      {LineKind::kEntrySizeLine, rule34 + "-", 14},
      {LineKind::kPreamble, " " + kCorner, 2},
      {LineKind::kPreamble, "   " + kCorner + "\xC4", 4},
      {LineKind::kPreamble, "   " + kCorner + " ", 0},
      {LineKind::kPreamble, "tab\t", 4},
      {LineKind::kAreaTitle, " " + kBar + " Area" + kBar + "    " + kBar + " x" + kBar, 8},
      {LineKind::kSummaryNote, " \xBA", 3},
      {LineKind::kSummaryLine, "a\rb", 2},
      {LineKind::kBoxBottom, std::string("a\x1a", 2), 2},
      {LineKind::kSummaryLine, std::string(80, 'x'), 80},
      {LineKind::kEntryLead, std::string(80, 'x'), 0},
      {LineKind::kTotals, "   Downloads . . :       0  Rated:           Uploader : ", 0},
      {LineKind::kTotals, "   Downloads . . :       0  Rated:           Uploader :", 45},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MisreadColumn(c.kind, c.line), c.column) << static_cast<int>(c.kind) << " " << c.line;
  }
}

}  // namespace
}  // namespace varnox::list

namespace varnox::list {
namespace {

FileEntry Described(std::string name, TextForm form, std::vector<std::string> lines) {
  FileEntry file = File(std::move(name), "");
  file.lines = std::move(lines);
  file.form = form;
  return file;
}

// A description of several lines keeps them as written, all starting in one column: 33 when
// each fits there, else 16. A drawn line too wide for column 16 is cut at column 79, a written
// one broken at its blanks; a description of one line is laid out as a paragraph.
TEST(LayoutArea, TheLinesOfADescriptionStartInOneColumn) {
  const std::string lead = "TOOL.ZIP         1234 03-14-91";
  const auto onLead = [&](const std::string& text) { return lead + "  " + text; };
  const auto at33 = [](const std::string& text) {
    return std::string(13, ' ') + kBar + std::string(18, ' ') + text;
  };
  const auto at16 = [](const std::string& text) {
    return std::string(13, ' ') + kBar + " " + text;
  };
  const std::string top = "\xDA" + std::string(8, '\xC4') + "\xBF";
  const std::string bottom = "\xC0" + std::string(8, '\xC4') + "\xD9";
  // 70 columns with its own runs of blanks; at column 16 it keeps its first 64.
  const std::string logo =
      "[" + std::string(30, ' ') + "LOGO" + std::string(20, ' ') + "0123456789ABCD" + "]";
  const std::string logoKept =
      "[" + std::string(30, ' ') + "LOGO" + std::string(20, ' ') + "012345678";
  std::vector<std::string> many, manyShown = {onLead("Line 1")};
  for (int i = 1; i <= 25; ++i) many.push_back("Line " + std::to_string(i));
  for (int i = 2; i <= 20; ++i) manyShown.push_back(at33("Line " + std::to_string(i)));
  std::vector<std::string> manyPlusWide = many;
  manyPlusWide.push_back(std::string(60, 'w'));
  const std::string cutOne = "1 line of the description is cut at column 79";
  const TextForm kDrawn = TextForm::kDrawn, kWritten = TextForm::kWritten;
  const struct {
    const char* what;
    FileEntry file;
    std::vector<std::string> shown;  // the block's lines before its rule
    std::string warning = "";        // its one warning, if any
  } cases[] = {
      {"a boxed DIZ: its corners one above the other",
       Described("TOOL.ZIP", kDrawn, {top, "\xB3 BOXART \xB3", bottom}),
       {onLead(top), at33("\xB3 BOXART \xB3"), at33(bottom)}},
      {"drawn lines that fit, blanks and empty lines kept",
       Described("TOOL.ZIP", kDrawn, {"  drawn", "   \xDA\xC4\xBF", "", "end"}),
       {onLead("  drawn"), at33("   \xDA\xC4\xBF"), std::string(13, ' ') + kBar, at33("end")}},
      {"a 47-column DIZ, which fits column 33",
       Described("TOOL.ZIP", kDrawn, {std::string(47, 'a'), "end"}),
       {onLead(std::string(47, 'a')), at33("end")}},
      {"a 48-column DIZ: all of it from column 16",
       Described("TOOL.ZIP", kDrawn, {std::string(48, 'a'), "end"}),
       {lead, at16(std::string(48, 'a')), at16("end")}},
      {"trailing blanks do not count, and are not written",
       Described("TOOL.ZIP", kDrawn, {std::string(47, 'a') + "     ", "end   "}),
       {onLead(std::string(47, 'a')), at33("end")}},
      {"lines of 47 and 64 columns",
       Described("TOOL.ZIP", kDrawn, {std::string(47, 'a'), std::string(64, 'b')}),
       {lead, at16(std::string(47, 'a')), at16(std::string(64, 'b'))}},
      {"a 70-column logo, cut at column 79 with its blanks kept",
       Described("TOOL.ZIP", kDrawn, {logo, "  second"}),
       {lead, at16(logoKept), at16("  second")},
       cutOne},
      {"a drawn line of 65 columns",
       Described("TOOL.ZIP", kDrawn, {std::string(48, 'a'), std::string(65, 'b')}),
       {lead, at16(std::string(48, 'a')), at16(std::string(64, 'b'))},
       cutOne},
      {"two drawn lines too wide, one warning",
       Described("TOOL.ZIP", kDrawn, {std::string(70, 'a'), std::string(80, 'b')}),
       {lead, at16(std::string(64, 'a')), at16(std::string(64, 'b'))},
       "2 lines of the description are cut at column 79"},
      {"runs of blanks inside a DIZ",
       Described("TOOL.ZIP", kDrawn, {"A    B      C", "  D  E"}),
       {onLead("A    B      C"), at33("  D  E")}},
      {"DIZ lines of hyphens and single lines: neither a block rule nor the summary rule",
       Described("TOOL.ZIP", kDrawn,
                 {std::string(47, '-'), std::string(47, '-'), std::string(47, '\xC4')}),
       {onLead(std::string(47, '-')), at33(std::string(47, '-')), at33(std::string(47, '\xC4'))}},
      {"the same from column 16",
       Described("TOOL.ZIP", kDrawn,
                 {std::string(64, '-'), std::string(64, '\xC4'), std::string(48, 'x')}),
       {lead, at16(std::string(64, '-')), at16(std::string(64, '\xC4')),
        at16(std::string(48, 'x'))}},
      {"a one-line DIZ of 72 columns, wrapped at its blanks as a paragraph",
       Described("TOOL.ZIP", kDrawn, {std::string(35, 'a') + "  " + std::string(35, 'b')}),
       {onLead(std::string(35, 'a')), at16(std::string(35, 'b'))}},
      {"a one-line DIZ that fits, its blanks kept",
       Described("TOOL.ZIP", kDrawn, {"  A   tool"}),
       {onLead("  A   tool")}},
      {"a one-line written text, wrapped",
       Described("TOOL.ZIP", kWritten, {"one two three " + std::string(40, 'w')}),
       {onLead("one two three"), at16(std::string(40, 'w'))}},
      {"written lines with a rule and bullets",
       Described("TOOL.ZIP", kWritten,
                 {"Dale Nurden", std::string(37, '-'), "  * DOS based", "  * util-", "ities"}),
       {onLead("Dale Nurden"), at33(std::string(37, '-')), at33("  * DOS based"), at33("  * util-"),
        at33("ities")}},
      {"a written line too wide: broken at a blank, in the same column, blanks kept",
       Described("TOOL.ZIP", kWritten,
                 {"Header", std::string(30, 'a') + "   " + std::string(30, 'b') + " " +
                                std::string(10, 'c')}),
       {lead, at16("Header"), at16(std::string(30, 'a') + "   " + std::string(30, 'b')),
        at16(std::string(10, 'c'))}},
      {"a written word longer than column 16's room",
       Described("TOOL.ZIP", kWritten, {"  x", std::string(70, 'w')}),
       {lead, at16("  x"), at16(std::string(64, 'w')), at16(std::string(6, 'w'))}},
      {"25 drawn lines", Described("TOOL.ZIP", kDrawn, many), manyShown,
       "the description is cut to 20 lines"},
      {"a wide line past the 20 that show: it does not move them to column 16",
       Described("TOOL.ZIP", kWritten, manyPlusWide), manyShown,
       "the description is cut to 20 lines"},
      {"a long name: the first line on its size line, the others below in the same column",
       Described("a_long_name_of_a_file.zip", kDrawn, {top, "\xB3 BOXART \xB3", bottom}),
       {"a_long_name_of_a_file.zip", std::string(13, ' ') + onLead(top).substr(13),
        at33("\xB3 BOXART \xB3"), at33(bottom)}},
      {"a long name, lines of hyphens on its size line",
       Described("a_long_name_of_a_file.zip", kDrawn,
                 {std::string(47, '-'), std::string(47, '\xC4')}),
       {"a_long_name_of_a_file.zip", std::string(13, ' ') + onLead(std::string(47, '-')).substr(13),
        at33(std::string(47, '\xC4'))}},
      {"a long name whose lines take column 16: its size line holds none of them",
       Described("a_long_name_of_a_file.zip", kDrawn, {std::string(64, 'b'), "end"}),
       {"a_long_name_of_a_file.zip", std::string(13, ' ') + lead.substr(13),
        at16(std::string(64, 'b')), at16("end")}},
      {"a long name with one line, wrapped as a short name's",
       Described("a_long_name_of_a_file.zip", kDrawn, {std::string(64, 'b')}),
       {"a_long_name_of_a_file.zip", std::string(13, ' ') + onLead(std::string(47, 'b')).substr(13),
        at16(std::string(17, 'b'))}},
  };
  for (const auto& c : cases) {
    const Layout layout = LayoutArea(Area({c.file}), Settings());
    std::vector<std::string> block = Block(layout);
    ASSERT_GE(block.size(), 3u) << c.what;
    block.resize(block.size() - 3);  // the rule, the totals and the gap
    EXPECT_EQ(block, c.shown) << c.what;
    std::vector<std::string> warnings;
    for (const LayoutWarning& warning : layout.warnings) warnings.push_back(warning.what);
    EXPECT_EQ(warnings,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
        << c.what;
    for (size_t i = 1; i < block.size(); ++i) {
      EXPECT_LE(block[i].size(), kMostColumns) << c.what;
      EXPECT_EQ(MisreadColumn(LineKind::kEntryLine, block[i]), 0u) << c.what;
    }
  }
}

TEST(LayoutArea, RatingAndUploaderOfTheEntry) {
  const std::string labelAlone = "   Downloads . . :       0  Rated:           Uploader : ";
  const struct {
    std::optional<int> rating;
    std::string uploader;
    std::string totals;
    std::string listUploader = "Sysop";
  } cases[] = {
      {std::nullopt, "", "   Downloads . . :       0  Rated:           Uploader : Sysop"},
      {0, "Ann Other", "   Downloads . . :       0  Rated:           Uploader : Ann Other"},
      {3, "", "   Downloads . . :       0  Rated:      ***  Uploader : Sysop"},
      {5, std::string(40, 'U'),
       "   Downloads . . :       0  Rated:    *****  Uploader : " + std::string(23, 'U')},
      {5, std::string(22, 'U') + "  V",
       "   Downloads . . :       0  Rated:    *****  Uploader : " + std::string(22, 'U')},
      // No uploader at all: the label alone, its blank kept, which varnox finds whole.
      {std::nullopt, "", labelAlone, ""},
      {std::nullopt, "   ", labelAlone},
      {std::nullopt, "", labelAlone, "  "},
  };
  for (const auto& c : cases) {
    FileEntry file = File("TOOL.ZIP", "A tool");
    file.rating = c.rating;
    file.uploader = c.uploader;
    ListSettings settings = Settings();
    settings.uploader = c.listUploader;
    const Layout layout = LayoutArea(Area({file}), settings);
    const std::vector<std::string> block = Block(layout);
    ASSERT_EQ(block.size(), 4u);
    EXPECT_EQ(block[2], c.totals) << "\"" << c.uploader << "\", \"" << c.listUploader << "\"";
    EXPECT_TRUE(layout.warnings.empty()) << "\"" << c.uploader << "\"";
  }
}

TEST(LayoutSummary, ByteTotalsAreNeverCut) {
  const ByteTotal most = INT64_MAX;  // a file's most
  const std::string head = "   Total areas: 1        Total files: ";
  const struct {
    uint64_t files;
    ByteTotal bytes;
    std::string line;  // after `head`
  } cases[] = {
      {2, 757618, "2        Total bytes: 757,618"},
      {2, 999999999999999ULL, "2        Total bytes: 999,999,999,999,999"},  // to column 79
      // Else in 1024s, rounded up: never shown smaller than it is.
      {2, 1000000000000000ULL, "2        Total bytes: 976,562,500,000K"},
      {3, 2 * most + 2, "3        Total bytes: 17,592,186,044,416M"},
      {123456789, 123456789 * most, "123456789 Total bytes: 1,011,358,015,488P"},
  };
  for (const auto& c : cases) {
    const Layout layout = LayoutSummary({1, c.files, c.bytes}, Settings());
    EXPECT_EQ(layout.lines[1], head + c.line);
    EXPECT_TRUE(layout.warnings.empty()) << c.line;
  }
}

}  // namespace
}  // namespace varnox::list
