/*
 * Drives the screen model through its public calls and compares rows, single cells and the cursor
 * with expected values. The fixture starts from a cleared screen with the cursor at the top left
 * and the first region, rows 1 to 24, in force. Several tests place the cursor by printing filler
 * or by teletype line feeds, since the model has no call that sets a position directly. Tables run
 * many cases on one screen, so each round resets what it depends on.
 */
#include "services/console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/raises.h"

namespace varnox {
namespace {

using namespace std::string_view_literals;

// The bytes of a row, with trailing blanks dropped.
std::string RowText(const ScreenModel& screen, int row) {
  std::string text;
  for (int column = 1; column <= ScreenModel::kColumns; ++column) {
    text += static_cast<char>(screen.At(row, column).byte);
  }
  // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole text is erased and
  // the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Cursor {
  int row;
  int column;
  bool operator==(const Cursor&) const = default;
};
// Lets a failed comparison print the two positions.
std::ostream& operator<<(std::ostream& out, const Cursor& c) {
  return out << "(" << c.row << "," << c.column << ")";
}
Cursor CursorOf(const ScreenModel& screen) {
  return {screen.CursorRow(), screen.CursorColumn()};
}

class ScreenModelTest : public ::testing::Test {
 protected:
  ScreenModelTest() { screen_.Clear(); }
  // Needs the cursor in column 1, where the dots are exempt from the fit rule. The text goes in a
  // print of its own, so that the rule is applied to it at `column`.
  void PrintAt(int column, std::string_view text) {
    screen_.Print(std::string(static_cast<size_t>(column - 1), '.'));
    screen_.Print(text);
  }
  ScreenModel screen_;
};

TEST_F(ScreenModelTest, ClearAtStartBlanksEveryRowOnBlackAndHomesTheCursor) {
  screen_.SetColor(13, 4);
  screen_.Print("dirty");
  // Clear fills with the current colours, so these must be set back first for the cells to come
  // out as 0x07.
  screen_.SetColor(7, 0);
  screen_.Clear();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(screen_.At(row, column), (ScreenCell{' ', 0x07})) << row << "," << column;
    }
  }
  EXPECT_EQ(CursorOf(screen_), (Cursor{1, 1}));
}

TEST_F(ScreenModelTest, BannerOfTheRunDriver) {
  const std::string title = "The Pralund Colorizer v1.00";
  const std::string credit(34, 'c');
  screen_.SetColor(13, 0);
  screen_.Print(std::string(27, ' '));
  screen_.Print(title);
  screen_.LineEnd();
  screen_.SetColor(10, 0);
  screen_.Print(std::string(23, ' '));
  screen_.Print(credit);
  screen_.LineEnd();
  screen_.SetColor(8, 0);
  screen_.Print(std::string(80, '\xCD'));
  // The rule fills row 3 and waits in column 81. The empty print fits there, and the one line end
  // then leads to row 4 without a blank row between.
  EXPECT_EQ(CursorOf(screen_), (Cursor{3, 81}));
  screen_.Print("");
  screen_.LineEnd();

  EXPECT_EQ(RowText(screen_, 1), std::string(27, ' ') + title);
  EXPECT_EQ(screen_.At(1, 28).Foreground(), 13);
  // 27 blanks and the 27 bytes of the title end in column 54, on the last digit of the version.
  EXPECT_EQ(screen_.At(1, 54).byte, '0');
  EXPECT_EQ(RowText(screen_, 2), std::string(23, ' ') + credit);
  EXPECT_EQ(screen_.At(2, 57), (ScreenCell{'c', 0x0A}));
  EXPECT_EQ(RowText(screen_, 3), std::string(80, '\xCD'));
  EXPECT_EQ(screen_.At(3, 80), (ScreenCell{0xCD, 0x08}));
  EXPECT_EQ(RowText(screen_, 4), "");
  EXPECT_EQ(CursorOf(screen_), (Cursor{4, 1}));
}

TEST_F(ScreenModelTest, FitRule) {
  struct Case {
    int column;
    size_t length;
    Cursor firstByte;
    Cursor after;
  };
  const Case cases[] = {
      {15, 66, {1, 15}, {1, 81}},  // "Current Area: " and a name that just fits
      {15, 67, {2, 1}, {2, 68}},   // one byte more starts on the next row
      {1, 81, {1, 1}, {2, 2}},     // from column 1 the text wraps instead
      {60, 30, {2, 1}, {2, 31}},  {81, 1, {2, 1}, {2, 2}},  // wrap-pending: no cells left
      {81, 0, {1, 81}, {1, 81}},  {40, 0, {1, 40}, {1, 40}},
  };
  for (const Case& c : cases) {
    screen_.Clear();
    PrintAt(c.column, std::string(c.length, 'x'));
    EXPECT_EQ(CursorOf(screen_), c.after) << c.column << "+" << c.length;
    if (c.length > 0) {
      EXPECT_EQ(screen_.At(c.firstByte.row, c.firstByte.column).byte, 'x')
          << c.column << "+" << c.length;
    }
    // The dot just before the text shows that it began right after the filler and was not moved. A
    // text that starts in column 1 has no such neighbour.
    if (c.firstByte.column > 1) {
      EXPECT_EQ(screen_.At(c.firstByte.row, c.firstByte.column - 1).byte, '.')
          << c.column << "+" << c.length;
    }
  }
}

TEST_F(ScreenModelTest, EightyOneBytesFromColumnOnePutTheLastOnTheNextRow) {
  // Column 1 is exempt from the fit rule, so the text starts on row 1 although it is one byte too
  // long.
  screen_.Print(std::string(80, 'a') + "b");
  EXPECT_EQ(RowText(screen_, 1), std::string(80, 'a'));
  EXPECT_EQ(RowText(screen_, 2), "b");
}

TEST_F(ScreenModelTest, PrintLineOfAFullRowLeavesNoBlankRow) {
  screen_.Print(std::string(80, 'a'));
  // The cursor waits in column 81 of row 1, so this line end only completes the wrap that was due.
  screen_.LineEnd();
  screen_.Print("b");
  EXPECT_EQ(RowText(screen_, 2), "b");
}

TEST_F(ScreenModelTest, Tabs) {
  struct Case {
    int column;
    std::string expectedRow1;
    Cursor after;
  };
  const Case cases[] = {
      {1, "", {1, 9}},
      {2, ".", {1, 9}},
      {9, "........", {1, 17}},
      {80, std::string(79, '.'), {1, 81}},
      {81, std::string(80, '.'), {2, 9}},
  };
  for (const Case& c : cases) {
    screen_.Clear();
    // The empty text adds nothing, so the tab that follows meets the cursor exactly in the case's
    // column. For 81 the fit rule then moves it to row 2, where eight blanks lead to column 9.
    PrintAt(c.column, "");
    screen_.Print("\t");
    EXPECT_EQ(RowText(screen_, 1), c.expectedRow1) << "tab at " << c.column;
    EXPECT_EQ(CursorOf(screen_), c.after) << "tab at " << c.column;
  }
  // The blanks are real cells in the current colours, not skipped ones.
  screen_.Clear();
  screen_.SetColor(2, 1);
  screen_.Print("\t");
  EXPECT_EQ(screen_.At(1, 8), (ScreenCell{' ', 0x12}));
}

TEST_F(ScreenModelTest, CarriageReturnLineFeedGivesTwoLineEnds) {
  // Each of the two bytes is a line end by itself in Print, which leaves row 2 empty.
  screen_.Print("a\r\nb");
  EXPECT_EQ(RowText(screen_, 1), "a");
  EXPECT_EQ(RowText(screen_, 2), "");
  EXPECT_EQ(RowText(screen_, 3), "b");
}

TEST_F(ScreenModelTest, EveryOtherLowByteIsAGlyph) {
  // An escape sequence is shown, not obeyed: byte 27 lies just below the cursor bytes 28 to 31.
  // The sv suffix, and the length of 11 in the expected text, keep the zero byte.
  screen_.Print("\x1B[31m\x00\x01\x08\x0E\x1B\x7F"sv);
  EXPECT_EQ(RowText(screen_, 1), std::string("\x1B[31m\x00\x01\x08\x0E\x1B\x7F", 11));
  EXPECT_EQ(CursorOf(screen_), (Cursor{1, 12}));
}

TEST_F(ScreenModelTest, FormFeedClearsTheRegionAndRow25) {
  screen_.Print("top");
  screen_.SetView(3, 10);
  screen_.Print("in region");
  screen_.SetColor(1, 2);
  // Row 1 and row 11 lie outside region 3 to 10 and keep their cells. Row 25 is blanked with the
  // region, in foreground 1 on background 2, which is 0x21.
  screen_.Print("\x0Cnew");
  EXPECT_EQ(RowText(screen_, 1), "top");
  EXPECT_EQ(RowText(screen_, 3), "new");
  EXPECT_EQ(screen_.At(25, 1), (ScreenCell{' ', 0x21}));
  EXPECT_EQ(screen_.At(11, 1), (ScreenCell{' ', 0x07}));
  EXPECT_EQ(CursorOf(screen_), (Cursor{3, 4}));
}

TEST_F(ScreenModelTest, CursorControlBytes) {
  struct Case {
    Cursor from;
    char byte;
    Cursor to;
  };
  // Region 5 to 10 for all cases. The byte follows blanks in the same text, so that the fit
  // rule plays no part.
  const Case cases[] = {
      {{7, 40}, '\x0B', {5, 1}},    {{7, 40}, '\x1C', {7, 41}},   {{7, 80}, '\x1C', {8, 1}},
      {{10, 80}, '\x1C', {10, 80}}, {{7, 81}, '\x1C', {8, 1}},    {{10, 81}, '\x1C', {10, 81}},
      {{7, 40}, '\x1D', {7, 39}},   {{7, 1}, '\x1D', {6, 80}},    {{5, 1}, '\x1D', {5, 1}},
      {{7, 81}, '\x1D', {7, 80}},   {{7, 40}, '\x1E', {6, 40}},   {{5, 40}, '\x1E', {5, 40}},
      {{7, 40}, '\x1F', {8, 40}},   {{10, 40}, '\x1F', {10, 40}},
  };
  for (const Case& c : cases) {
    screen_.SetView(5, 10);
    // SetView has put the cursor on row 5, so this takes one line end for each row down to the
    // starting row.
    for (int row = 5; row < c.from.row; ++row) screen_.LineEnd();
    screen_.Print(std::string(static_cast<size_t>(c.from.column - 1), ' ') + c.byte);
    EXPECT_EQ(CursorOf(screen_), c.to) << "byte " << int(c.byte) << " from " << c.from;
  }
  // Below the region the moving bytes leave the row alone.
  for (char byte : {'\x1C', '\x1E', '\x1F'}) {
    screen_.SetView(5, 10);
    // Eight teletype line feeds take the cursor from row 5 to row 13, past the region's end, where
    // a line end of Print would have scrolled at row 10.
    screen_.WriteTeletype(std::string(8, '\n'));
    ASSERT_EQ(screen_.CursorRow(), 13);
    screen_.Print(std::string(79, ' ') + byte);
    EXPECT_EQ(CursorOf(screen_), (Cursor{13, 80})) << int(byte);
  }
}

TEST_F(ScreenModelTest, ScrollingRegionSevenToTwentyFive) {
  for (int row = 1; row <= 6; ++row) {
    screen_.Print("fixed " + std::to_string(row));
    screen_.LineEnd();
  }
  screen_.SetView(7, 25);
  EXPECT_EQ(CursorOf(screen_), (Cursor{7, 1}));
  for (int line = 1; line <= 30; ++line) {
    screen_.SetColor(line % 16, 0);
    screen_.Print("line " + std::to_string(line));
    screen_.LineEnd();
  }
  for (int row = 1; row <= 6; ++row)
    EXPECT_EQ(RowText(screen_, row), "fixed " + std::to_string(row));
  // 30 lines in 19 rows: the line ends of lines 19 to 30 scrolled, line 13 is at the top.
  for (int row = 7; row <= 24; ++row) {
    EXPECT_EQ(RowText(screen_, row), "line " + std::to_string(row + 6)) << row;
  }
  EXPECT_EQ(RowText(screen_, 25), "");
  EXPECT_EQ(screen_.At(25, 1).Foreground(), 14);  // scrolled in with the colours of line 30
  EXPECT_EQ(CursorOf(screen_), (Cursor{25, 1}));
}

// A print is written a row's part at a time: a text of several rows wraps and scrolls at each
// row's end, and a control between its glyphs acts where it stands.
TEST_F(ScreenModelTest, ATextOfSeveralRowsWrapsAndScrollsAtEachRowEnd) {
  screen_.SetView(20, 21);
  screen_.SetColor(3, 1);
  // The 240 glyphs make three rows for a region of two: the row with the a's scrolls out. The
  // control byte then steps back from column 81 to 80, and the c replaces the last b.
  screen_.Print(std::string(70, 'a') + std::string(170, 'b') + "\x1D" + "c");
  EXPECT_EQ(RowText(screen_, 20), std::string(80, 'b'));
  EXPECT_EQ(RowText(screen_, 21), std::string(79, 'b') + "c");
  EXPECT_EQ(CursorOf(screen_), (Cursor{21, 81}));
  screen_.Print("\td");  // no cells left: the fit rule scrolls the region once more
  EXPECT_EQ(RowText(screen_, 20), std::string(79, 'b') + "c");
  EXPECT_EQ(RowText(screen_, 21), std::string(8, ' ') + "d");
  EXPECT_EQ(screen_.At(21, 9), (ScreenCell{'d', 0x13}));
  // The row that scrolled out of the region is lost; it does not turn up on the row above.
  EXPECT_EQ(RowText(screen_, 19), "");
}

TEST_F(ScreenModelTest, Row25LiesOutsideTheFirstRegion) {
  for (int line = 1; line <= 30; ++line) {
    screen_.Print("line " + std::to_string(line));
    screen_.LineEnd();
  }
  EXPECT_EQ(RowText(screen_, 1), "line 8");
  EXPECT_EQ(RowText(screen_, 23), "line 30");
  EXPECT_EQ(RowText(screen_, 24), "");
  EXPECT_EQ(RowText(screen_, 25), "");
  EXPECT_EQ(CursorOf(screen_), (Cursor{24, 1}));
}

TEST_F(ScreenModelTest, ACursorOnRow25ScrollsTheRegionAndStays) {
  screen_.Print("first row");
  screen_.Print("\x0D");
  // From row 2, 23 line feeds reach row 25. Nothing scrolls on the way, since a teletype line feed
  // scrolls only when it starts on row 25.
  screen_.WriteTeletype("\r" + std::string(23, '\n'));
  ASSERT_EQ(CursorOf(screen_), (Cursor{25, 1}));
  screen_.Print("on 25");
  screen_.LineEnd();
  EXPECT_EQ(RowText(screen_, 25), "on 25");
  EXPECT_EQ(CursorOf(screen_), (Cursor{25, 1}));
  EXPECT_EQ(RowText(screen_, 1), "");  // rows 1 to 24 scrolled
}

TEST_F(ScreenModelTest, ColoursOfWrittenCells) {
  struct Case {
    int foreground, background;
    ScreenCell cell;
  };
  // Foreground 20 is colour 4 with blink, so 0x84. Background 15 keeps only 7 and background 9
  // only 1, hence 0xFF and 0x10.
  const Case cases[] = {
      {15, 0, {'x', 0x0F}},  {8, 7, {'x', 0x78}}, {16 + 4, 0, {'x', 0x84}},
      {31, 15, {'x', 0xFF}}, {0, 9, {'x', 0x10}},
  };
  for (const Case& c : cases) {
    screen_.Clear();
    screen_.SetColor(c.foreground, c.background);
    screen_.Print("x");
    EXPECT_EQ(screen_.At(1, 1), c.cell) << c.foreground << "/" << c.background;
    EXPECT_EQ(screen_.At(1, 1).Blink(), c.foreground >= 16);
  }
}

TEST_F(ScreenModelTest, OutOfRangeArgumentsRaiseFiveAndChangeNothing) {
  screen_.SetColor(3, 1);
  screen_.SetView(4, 20);
  screen_.Print("abc");
  // Pairs, not structured bindings: clang 14 cannot capture a binding in EXPECT_RAISES's lambda.
  for (const std::pair<int, int>& colour : {std::pair{-1, 0}, {32, 0}, {0, -1}, {0, 16}}) {
    EXPECT_RAISES(5, screen_.SetColor(colour.first, colour.second))
        << colour.first << "/" << colour.second;
  }
  // One pair for each way to fail: a top below 1, a top under the bottom, a bottom past 25, and
  // both values negative.
  for (const std::pair<int, int>& view : {std::pair{0, 10}, {11, 10}, {1, 26}, {-3, -1}}) {
    EXPECT_RAISES(5, screen_.SetView(view.first, view.second)) << view.first << "-" << view.second;
  }
  EXPECT_EQ(screen_.ForegroundColor(), 3);
  EXPECT_EQ(screen_.BackgroundColor(), 1);
  EXPECT_EQ(screen_.RegionTop(), 4);
  EXPECT_EQ(screen_.RegionBottom(), 20);
  EXPECT_EQ(CursorOf(screen_), (Cursor{4, 4}));
  // A region of a single row is allowed, even on row 25.
  EXPECT_NO_RAISE(screen_.SetView(25, 25));
  EXPECT_NO_RAISE(screen_.SetView(1, 25));
}

TEST_F(ScreenModelTest, BellBytesRingInPlaceAndLeaveTheCursor) {
  std::string seen;
  // The literal is split because a hex escape takes in all hex digits that follow, and c is one.
  // The callback reads the row while the print is under way, so it sees only the glyphs before the
  // bell.
  screen_.Print(
      "ab\x07"
      "c",
      [&] { seen = RowText(screen_, 1); });
  EXPECT_EQ(seen, "ab");
  EXPECT_EQ(RowText(screen_, 1), "abc");
  EXPECT_EQ(CursorOf(screen_), (Cursor{1, 4}));
}

TEST_F(ScreenModelTest, TeletypeBytes) {
  screen_.SetView(7, 25);
  screen_.SetColor(12, 0);
  int bells = 0;
  // The tab is a plain glyph here and takes one cell. The first CR LF goes down just one row, from
  // 7 to 8, because CR only returns to column 1.
  screen_.WriteTeletype("\r\nDisk full\x07\tx\r\n", [&] { ++bells; });
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(RowText(screen_, 8), "Disk full\tx");
  EXPECT_EQ(screen_.At(8, 1), (ScreenCell{'D', 0x07}));
  EXPECT_EQ(CursorOf(screen_), (Cursor{9, 1}));
  EXPECT_EQ(screen_.ForegroundColor(), 12);

  // Wrapping at column 80, and a line feed on row 25 scrolls all 25 rows.
  screen_.Clear();
  screen_.SetView(1, 25);
  screen_.Print("row one");
  screen_.SetView(7, 25);
  screen_.WriteTeletype(std::string(18, '\n'));
  ASSERT_EQ(CursorOf(screen_), (Cursor{25, 1}));
  // The 81st byte wraps on row 25 and scrolls all rows, so the text on row 1 is lost although the
  // region starts at row 7.
  screen_.WriteTeletype(std::string(81, 'w'));
  EXPECT_EQ(RowText(screen_, 25), "w");
  EXPECT_EQ(RowText(screen_, 24), std::string(80, 'w'));
  EXPECT_EQ(RowText(screen_, 1), "");
  // The new row comes in light grey on black, not in the foreground 12 that is still set.
  EXPECT_EQ(screen_.At(25, 80), (ScreenCell{' ', 0x07}));
}

TEST_F(ScreenModelTest, VersionCountsChangesAndDrawnMarksTheFirstWrite) {
  // A new model is needed: the fixture's own has been cleared, and that already counts as drawn.
  ScreenModel fresh;
  EXPECT_FALSE(fresh.Drawn());
  const uint64_t start = fresh.Version();
  fresh.SetColor(3, 0);
  fresh.Print("");
  EXPECT_EQ(fresh.Version(), start);
  // Moves the cursor from row 1 to row 7, which raises the version without touching a cell.
  fresh.SetView(7, 25);
  EXPECT_FALSE(fresh.Drawn());
  EXPECT_GT(fresh.Version(), start);
  fresh.Print("x");
  EXPECT_TRUE(fresh.Drawn());
}

}  // namespace
}  // namespace varnox
