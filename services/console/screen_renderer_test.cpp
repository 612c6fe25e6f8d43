#include "services/console/screen_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "services/console/cp437.h"
#include "tests/support/ansi.h"
#include "tests/support/cp437_text.h"
#include "tests/support/varnox_texts.h"
#include "tests/support/vterm_screen.h"

namespace varnox {
namespace {

using testing::AnsiIndexOf;
using testing::BrightFg;
using testing::CursorTo;
using testing::Fg;
using testing::kRuleRow;
using testing::kTitleRow;
using testing::kWhite;
using testing::Sgr;
using testing::VTermCell;
using testing::VTermScreen;

class ScreenRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::VTermAvailable()) GTEST_SKIP() << "built without libvterm";
  }

  // Renders the model on `terminal` and checks that every cell it shows matches the model: the
  // terminal's first `pinned` rows show the model's first rows, the rows below them the model
  // from `window_top` on.
  void RenderAndCompare(VTermScreen& terminal, int windowTop = 1, int pinned = 0) {
    lastFrame_ = renderer_.Frame(screen_, {terminal.Rows(), terminal.Columns()});
    terminal.Feed(lastFrame_);
    ExpectSame(terminal, windowTop, pinned);
  }

  void ExpectSame(const VTermScreen& terminal, int windowTop, int pinned) {
    int mismatches = 0;
    const int rows = std::min(25, terminal.Rows());
    const int columns = std::min(80, terminal.Columns());
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        const int modelRow = row <= pinned ? row : windowTop + row - pinned - 1;
        const ScreenCell& cell = screen_.At(modelRow, column);
        const VTermCell shown = terminal.Cell(row, column);
        const bool same = shown.glyph == Cp437Glyph(cell.byte) &&
                          shown.foreground == AnsiIndexOf(cell.Foreground()) &&
                          shown.background == AnsiIndexOf(cell.Background()) &&
                          shown.blink == cell.Blink() && !shown.bold && !shown.reverse;
        if (!same && ++mismatches <= 5) {
          ADD_FAILURE() << "cell " << row << "," << column << " (model row " << modelRow
                        << "): model byte " << int(cell.byte) << " attribute "
                        << int(cell.attribute) << ", terminal glyph U+" << std::hex
                        << uint32_t(shown.glyph) << std::dec << " fg " << shown.foreground << " bg "
                        << shown.background << " blink " << shown.blink;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  void Banner() {
    screen_.Clear();
    screen_.SetColor(13, 0);
    screen_.Print(kTitleRow);
    screen_.LineEnd();
    screen_.SetColor(10, 0);
    screen_.Print(std::string(23, ' ') + std::string(34, 'c'));
    screen_.LineEnd();
    screen_.SetColor(8, 0);
    screen_.Print(testing::Cp437(kRuleRow));
    screen_.Print("");
    screen_.LineEnd();
  }

  ScreenModel screen_;
  ScreenRenderer renderer_;
  std::string lastFrame_;
};

TEST_F(ScreenRendererTest, NothingIsSentBeforeTheFirstDrawing) {
  screen_.SetView(7, 25);
  EXPECT_EQ(renderer_.Frame(screen_, {25, 80}), "");
  EXPECT_EQ(renderer_.Handback(), "");
  EXPECT_FALSE(renderer_.Started());
}

TEST_F(ScreenRendererTest, BannerScrollingAndColoursShowAsTheModel) {
  VTermScreen terminal(25, 80);
  terminal.Feed("junk left by the shell\r\n$ ");
  Banner();
  RenderAndCompare(terminal);
  EXPECT_FALSE(terminal.CursorVisible());
  EXPECT_EQ(terminal.RowText(1), kTitleRow);
  EXPECT_EQ(terminal.RowText(3), kRuleRow);

  screen_.SetView(7, 25);
  for (int line = 1; line <= 40; ++line) {
    screen_.SetColor(8 + line % 8 + (line % 3 == 0 ? 16 : 0), line % 8);
    screen_.Print("Current Area: \x1B[31m area " + std::to_string(line) + "\x01\x7F\xB0\xDB\x00");
    screen_.LineEnd();
    if (line % 7 == 0) RenderAndCompare(terminal);
  }
  RenderAndCompare(terminal);
  EXPECT_EQ(terminal.RowText(24), "Current Area: ←[31m area 40☺⌂░█");
}

TEST_F(ScreenRendererTest, EveryByteShowsAsItsGlyphAndNoneActsOnTheTerminal) {
  VTermScreen terminal(25, 80);
  screen_.Clear();
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  screen_.WriteTeletype(all.substr(14, 242));  // no CR or LF among them
  screen_.WriteTeletype("\r\n");
  for (int byte = 0; byte < 14; ++byte) {
    if (byte != 7 && byte != 10 && byte != 13) screen_.WriteTeletype(all.substr(byte, 1));
  }
  RenderAndCompare(terminal);
  EXPECT_EQ(terminal.Bells(), 0);
}

TEST_F(ScreenRendererTest, ASecondFrameSendsOnlyTheChangedCells) {
  VTermScreen terminal(25, 80);
  Banner();
  RenderAndCompare(terminal);
  EXPECT_EQ(renderer_.Frame(screen_, {25, 80}), "");

  screen_.SetColor(15, 0);
  screen_.Print("Reading Config File...");
  RenderAndCompare(terminal);
  EXPECT_EQ(lastFrame_, CursorTo(4) + Sgr(BrightFg(kWhite)) + "Reading Config File...");

  screen_.Print(std::string(5, '\x1D') + "r");  // back over "e..." to the "l"
  RenderAndCompare(terminal);
  EXPECT_EQ(lastFrame_, CursorTo(4, 18) + "r");

  screen_.Print(std::string(7, '\x1D') +
                "C"
                "\x1C\x1C"
                "n");
  RenderAndCompare(terminal);  // a short gap is sent again rather than jumped over
  EXPECT_EQ(lastFrame_, CursorTo(4, 12) + "Cign");
  screen_.SetColor(7, 0);
  screen_.Print("\x1Dr");
  RenderAndCompare(terminal);  // other colours between: a jump is shorter
  EXPECT_EQ(lastFrame_, CursorTo(4, 15) + Sgr(Fg(kWhite)) + "r");
}

// Unchanged cells are passed over several at a time: a change is found in every column, at
// either end of such a stretch and past the last whole one of a terminal of any width.
TEST_F(ScreenRendererTest, AChangeInAnyColumnIsFoundOnAnyWidth) {
  const std::string up = "\x1E";
  const std::string right = "\x1C";
  for (const int width : {80, 50, 37}) {
    for (int column = 1; column <= width; ++column) {
      for (const bool second : {false, true}) {
        if (second && column + 2 > width) continue;
        ScreenRenderer fresh;
        screen_ = ScreenModel();
        screen_.Print(std::string(80, 'a'));
        screen_.LineEnd();
        fresh.Frame(screen_, {25, width});
        std::string moves = up;
        for (int i = 1; i < column; ++i) moves += right;
        screen_.Print(moves + "b");
        if (second) screen_.Print(right + "b");
        const std::string expected =
            (column == 1 ? CursorTo(1) : CursorTo(1, column)) + (second ? "bab" : "b");
        EXPECT_EQ(fresh.Frame(screen_, {25, width}), expected)
            << "width " << width << ", column " << column << (second ? " and two on" : "");
      }
    }
  }
}

TEST_F(ScreenRendererTest, BlackIsSentAsAColourNotAsTheTerminalDefault) {
  VTermScreen terminal(25, 80);
  screen_.Clear();
  RenderAndCompare(terminal);
  EXPECT_EQ(terminal.Cell(10, 10).background, 0);
  EXPECT_EQ(terminal.Cell(10, 10).foreground, 7);
}

TEST_F(ScreenRendererTest, ALargerTerminalShowsTheGridInItsTopLeftCorner) {
  VTermScreen terminal(40, 120);
  terminal.Feed(std::string(40 * 120, 'x'));
  Banner();
  RenderAndCompare(terminal);
  EXPECT_EQ(terminal.RowText(26), "");
  EXPECT_EQ(terminal.Cell(1, 81).glyph, 0u);
  EXPECT_EQ(terminal.Cell(1, 81).background, VTermCell::kDefaultColor);
}

TEST_F(ScreenRendererTest, ANarrowTerminalShowsTheColumnsThatFitWithoutWrapping) {
  VTermScreen terminal(25, 50);
  Banner();
  screen_.Print(std::string(80, 'n'));
  RenderAndCompare(terminal);
  EXPECT_EQ(terminal.RowText(4), std::string(50, 'n'));
  EXPECT_EQ(terminal.RowText(5), "");
  EXPECT_EQ(terminal.RowsScrolledOff(), 0);
  screen_.LineEnd();
  screen_.Print("next");
  RenderAndCompare(terminal);
  EXPECT_EQ(terminal.RowText(5), "next");
}

TEST_F(ScreenRendererTest, AVeryShortTerminalKeepsTheCursorRowInView) {
  VTermScreen terminal(7, 80);
  Banner();
  RenderAndCompare(terminal, 1);
  screen_.SetView(7, 25);
  for (int line = 1; line <= 10; ++line) {
    screen_.Print("line " + std::to_string(line));
    screen_.LineEnd();
  }
  // The cursor is on row 17 and the view follows it down.
  RenderAndCompare(terminal, 11);
  EXPECT_EQ(terminal.RowText(6), "line 10");
  EXPECT_EQ(terminal.RowsScrolledOff(), 0);
  screen_.SetView(1, 25);
  RenderAndCompare(terminal, 1);
}

// Below 25 rows but not below 8, the rows above the scrolling region stay on the terminal's
// first rows, and the rows below them show the part of the region that holds the cursor: its
// top while the first lines come, its bottom once they scroll.
TEST_F(ScreenRendererTest, AShortTerminalKeepsTheRowsAboveTheRegionInView) {
  struct Case {
    int terminalRows;
    int lines;      // printed in the region 7 to 25, each with its line end
    int windowTop;  // the model row on the terminal's row 7
    int cursorRow;  // the terminal's row of the model's cursor
  };
  const Case cases[] = {
      {24, 3, 7, 10},   // the demo's three areas: nothing of the region hidden yet
      {24, 17, 7, 24},  // the cursor on model row 24, still in the first window
      {24, 18, 8, 24},  // on row 25: the region's bottom rows
      {24, 40, 8, 24},  // scrolling
      {8, 0, 7, 7},     // one row of the region
      {8, 40, 24, 8},  {20, 10, 7, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rows " + std::to_string(c.terminalRows) + ", lines " + std::to_string(c.lines));
    ScreenRenderer fresh;
    screen_ = ScreenModel();
    Banner();
    screen_.SetColor(15, 0);
    screen_.Print("Reading Config File...");
    screen_.LineEnd();
    screen_.Print("Colorizing LIST.TXT");
    screen_.LineEnd();
    screen_.SetView(7, 25);
    for (int line = 1; line <= c.lines; ++line) {
      screen_.Print("Current Area: " + std::to_string(line));
      screen_.LineEnd();
    }
    VTermScreen terminal(c.terminalRows, 80);
    std::swap(renderer_, fresh);
    RenderAndCompare(terminal, c.windowTop, 6);
    EXPECT_EQ(terminal.RowText(1), kTitleRow);
    EXPECT_EQ(terminal.RowText(5), "Colorizing LIST.TXT");
    terminal.Feed(renderer_.Handback());
    EXPECT_EQ(terminal.CursorRow(), c.cursorRow);
    EXPECT_EQ(terminal.RowsScrolledOff(), 0);
  }
}

TEST_F(ScreenRendererTest, AShortTerminalFollowsTheRegionFrameByFrame) {
  VTermScreen terminal(24, 80);
  Banner();
  RenderAndCompare(terminal, 1);  // the region is rows 1 to 24: all of it fits
  screen_.SetView(7, 25);
  for (int line = 1; line <= 30; ++line) {
    screen_.Print("line " + std::to_string(line));
    screen_.LineEnd();
    RenderAndCompare(terminal, line < 18 ? 7 : 8, 6);
  }
  EXPECT_EQ(terminal.RowText(23), "line 30");
  EXPECT_EQ(terminal.RowsScrolledOff(), 0);
}

TEST_F(ScreenRendererTest, AnInvalidatedTerminalIsClearedAndRedrawn) {
  VTermScreen terminal(25, 80);
  Banner();
  RenderAndCompare(terminal);
  terminal.Feed(CursorTo(5, 5) + "garbage from a resize");
  renderer_.Invalidate();
  RenderAndCompare(terminal);
  EXPECT_EQ(terminal.RowText(5), "");
}

TEST_F(ScreenRendererTest, ResizingBetweenFramesRedraws) {
  Banner();
  EXPECT_NE(renderer_.Frame(screen_, {25, 80}), "");
  VTermScreen narrow(20, 60);  // sees only the frame after the resize
  RenderAndCompare(narrow, 1);
}

TEST_F(ScreenRendererTest, HandbackShowsTheCursorBelowTheLastMessageWithAttributesReset) {
  struct Case {
    std::string lastText;
    bool lineEnd;
    int terminalRows;
    int cursorRow;
    int scrolled;
  };
  const Case cases[] = {
      {"Done!", true, 25, 6, 0},   // at the start of the row after the message
      {"Done!", false, 25, 6, 0},  // the message has no line end: the row below it
      {"", false, 30, 5, 0},
  };
  for (const Case& c : cases) {
    ScreenModel model;
    ScreenRenderer fresh;
    VTermScreen terminal(c.terminalRows, 80);
    model.Clear();
    for (int i = 0; i < 4; ++i) model.LineEnd();
    model.SetColor(12, 0);
    model.Print(c.lastText);
    if (c.lineEnd) model.LineEnd();
    terminal.Feed(fresh.Frame(model, {c.terminalRows, 80}));
    terminal.Feed(fresh.Handback());
    EXPECT_TRUE(terminal.CursorVisible()) << c.lastText;
    EXPECT_EQ(terminal.CursorRow(), c.cursorRow) << c.lastText << c.lineEnd;
    EXPECT_EQ(terminal.CursorColumn(), 1);
    terminal.Feed("$");
    EXPECT_EQ(terminal.Cell(c.cursorRow, 1).foreground, VTermCell::kDefaultColor);
    EXPECT_EQ(terminal.Cell(c.cursorRow, 1).background, VTermCell::kDefaultColor);
  }
}

TEST_F(ScreenRendererTest, HandbackScrollsTheTerminalWhenTheRowBelowIsPastItsBottom) {
  VTermScreen terminal(25, 80);
  screen_.Clear();
  screen_.SetView(7, 25);
  for (int line = 1; line <= 19; ++line) {
    screen_.Print("line " + std::to_string(line));
    if (line < 19) screen_.LineEnd();
  }
  RenderAndCompare(terminal);
  terminal.Feed(renderer_.Handback());
  EXPECT_EQ(terminal.RowsScrolledOff(), 1);
  EXPECT_EQ(terminal.RowText(24), "line 19");
  EXPECT_EQ(terminal.CursorRow(), 25);
  EXPECT_EQ(terminal.CursorColumn(), 1);
}

TEST_F(ScreenRendererTest, RandomOperationsStayInStepWithTheModel) {
  std::mt19937 random(20240611);
  VTermScreen terminal(25, 80);
  screen_.Clear();
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 400; ++step) {
    switch (pick(8)) {
      case 0:
        screen_.SetColor(pick(32), pick(16));
        break;
      case 1: {
        const int top = 1 + pick(25);
        screen_.SetView(top, top + pick(26 - top));
        break;
      }
      case 2:
        if (pick(10) == 0) screen_.Clear();
        break;
      default: {
        std::string text;
        for (int n = pick(100); n > 0; --n) text += static_cast<char>(pick(256));
        screen_.Print(text);
        if (pick(2)) screen_.LineEnd();
      }
    }
    if (pick(5) == 0) {
      RenderAndCompare(terminal);
      if (HasFailure()) FAIL() << "at step " << step;
    }
  }
  RenderAndCompare(terminal);
}

}  // namespace
}  // namespace varnox
