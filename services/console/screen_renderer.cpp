#include "services/console/screen_renderer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "services/console/cp437.h"

namespace varnox {

namespace {

// The PC's colour order (blue before red) in the ANSI palette's order (red before blue).
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bridging a gap of a few unchanged cells by sending them again is cheaper than a cursor move.
constexpr int kLongestBridgedGap = 4;

// The shortest terminal on which the rows above the scrolling region are kept in view.
constexpr int kFewestRowsForPinning = 8;

constexpr char kHideCursor[] = "\x1B[?25l";
constexpr char kShowCursor[] = "\x1B[?25h";
constexpr char kResetAttributes[] = "\x1B[0m";
constexpr char kClearTerminal[] = "\x1B[0m\x1B[H\x1B[2J";

int ForegroundCode(int color) {
  return color < 8 ? 30 + kAnsiColor[color] : 90 + kAnsiColor[color - 8];
}
int BackgroundCode(int color) {
  return 40 + kAnsiColor[color];
}

static_assert(sizeof(ScreenCell) == 2 && std::is_trivially_copyable_v<ScreenCell>,
              "cells are compared as bytes");

// The first column from `column` to `last` whose cell differs from what is shown; `last` + 1
// when none does. Four cells are compared at once while they are the same.
int NextChanged(const ScreenCell* cells, const ScreenCell* shown, int column, int last) {
  constexpr int kCellsAtOnce = sizeof(uint64_t) / sizeof(ScreenCell);
  while (column + kCellsAtOnce - 1 <= last) {
    uint64_t now = 0;
    uint64_t was = 0;
    std::memcpy(&now, cells + column - 1, sizeof now);
    std::memcpy(&was, shown + column - 1, sizeof was);
    if (now != was) break;
    column += kCellsAtOnce;
  }
  while (column <= last && cells[column - 1] == shown[column - 1]) ++column;
  return column;
}

void AppendNumber(std::string& out, int number) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1B[";
  AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
}

}  // namespace

void ScreenRenderer::UpdateView(const ScreenModel& screen, int visibleRows) {
  const int cursorRow = screen.CursorRow();
  const int regionTop = screen.RegionTop();
  // With room for a few rows of the region, the rows above it stay in view: on the common 24
  // rows the banner is worth more than the first of the region's rows. On a very short
  // terminal only the cursor's row is sure to be seen.
  int pinned = 0;
  if (visibleRows >= kFewestRowsForPinning && visibleRows < ScreenModel::kRows &&
      cursorRow >= regionTop && regionTop - 1 < visibleRows) {
    pinned = regionTop - 1;
  }
  const int windowRows = visibleRows - pinned;
  int top = windowTop_;
  if (cursorRow < top) top = cursorRow;
  if (cursorRow > top + windowRows - 1) top = cursorRow - windowRows + 1;
  top = std::clamp(top, pinned + 1, ScreenModel::kRows - windowRows + 1);
  if (top != windowTop_ || pinned != pinnedRows_) {
    windowTop_ = top;
    pinnedRows_ = pinned;
    shownValid_ = false;
  }
}

int ScreenRenderer::ModelRow(int terminalRow) const {
  return terminalRow <= pinnedRows_ ? terminalRow : windowTop_ + terminalRow - pinnedRows_ - 1;
}

int ScreenRenderer::TerminalRow(int modelRow) const {
  return modelRow <= pinnedRows_ ? modelRow : modelRow - windowTop_ + pinnedRows_ + 1;
}

void ScreenRenderer::Emit(const ScreenCell& cell) {
  if (cell.attribute != attribute_) {
    const ScreenCell was{' ', static_cast<uint8_t>(attribute_ < 0 ? 0 : attribute_)};
    out_ += "\x1B[";
    bool first = true;
    auto add = [&](int code) {
      if (!first) out_ += ';';
      first = false;
      AppendNumber(out_, code);
    };
    if (attribute_ < 0) add(0);
    if (attribute_ < 0 || cell.Foreground() != was.Foreground()) {
      add(ForegroundCode(cell.Foreground()));
    }
    if (attribute_ < 0 || cell.Background() != was.Background()) {
      add(BackgroundCode(cell.Background()));
    }
    if (cell.Blink() && (attribute_ < 0 || !was.Blink())) add(5);
    if (!cell.Blink() && attribute_ >= 0 && was.Blink()) add(25);
    out_ += 'm';
    attribute_ = cell.attribute;
  }
  AppendUtf8(out_, Cp437Glyph(cell.byte));
}

void ScreenRenderer::MoveTo(const ScreenModel& screen, int terminalRow, int column) {
  if (terminalRow == terminalRow_ && column == terminalColumn_) return;
  std::string jump;
  AppendCursorPosition(jump, terminalRow, column);
  // Sending a few unchanged cells again can be cheaper than the cursor move over them.
  if (terminalRow == terminalRow_ && terminalColumn_ > 0 && column > terminalColumn_ &&
      column - terminalColumn_ <= kLongestBridgedGap) {
    const int row = ModelRow(terminalRow);
    std::string bridge;
    bool sameColours = true;
    for (int c = terminalColumn_; c < column; ++c) {
      sameColours = sameColours && screen.At(row, c).attribute == attribute_;
      AppendUtf8(bridge, Cp437Glyph(screen.At(row, c).byte));
    }
    if (sameColours && bridge.size() < jump.size()) jump = std::move(bridge);
  }
  out_ += jump;
  terminalRow_ = terminalRow;
  terminalColumn_ = column;
}

std::string ScreenRenderer::Frame(const ScreenModel& screen, platform::TerminalSize size) {
  out_.clear();
  if (!started_ && !screen.Drawn()) return out_;
  if (!started_ || hideCursorNeeded_) {
    started_ = true;
    hideCursorNeeded_ = false;
    out_ += kHideCursor;
  }
  if (size.rows < 1 || size.columns < 1) size = platform::TerminalSize{};
  if (size != size_) {
    size_ = size;
    clearNeeded_ = true;
  }
  if (clearNeeded_) {
    out_ += kClearTerminal;
    clearNeeded_ = false;
    shownValid_ = false;
    attribute_ = -1;
  }
  const int visibleRows = std::min(ScreenModel::kRows, size.rows);
  const int visibleColumns = std::min(ScreenModel::kColumns, size.columns);
  cursorRow_ = screen.CursorRow();
  cursorColumn_ = screen.CursorColumn();
  UpdateView(screen, visibleRows);

  // Where the terminal's cursor stands after the last frame is not trusted: the bell, a
  // pending wrap or the user may have moved it.
  terminalRow_ = -1;
  terminalColumn_ = -1;
  for (int terminalRow = 1; terminalRow <= visibleRows; ++terminalRow) {
    const int row = ModelRow(terminalRow);
    const ScreenCell* cells = &screen.At(row, 1);
    ScreenCell* shown = &shown_[static_cast<size_t>((row - 1) * ScreenModel::kColumns)];
    // Most rows of a frame are as they were, and a changed row mostly in a few places: the
    // unchanged stretches are passed over a few cells at a time.
    auto nextToDraw = [&](int from) {
      return shownValid_ ? NextChanged(cells, shown, from, visibleColumns) : from;
    };
    for (int column = nextToDraw(1); column <= visibleColumns; column = nextToDraw(column + 1)) {
      const ScreenCell& cell = cells[column - 1];
      MoveTo(screen, terminalRow, column);
      Emit(cell);
      shown[column - 1] = cell;
      // Past the terminal's last column the cursor waits to wrap; never let it.
      terminalColumn_ = column == size.columns ? -1 : column + 1;
    }
  }
  shownValid_ = true;
  return out_;
}

std::string ScreenRenderer::Handback() const {
  std::string out;
  if (!started_) return out;
  out += kResetAttributes;
  const int belowLastMessage = cursorColumn_ == 1 ? cursorRow_ : cursorRow_ + 1;
  const int terminalRow = TerminalRow(belowLastMessage);
  if (terminalRow <= size_.rows) {
    AppendCursorPosition(out, terminalRow, 1);
  } else {
    AppendCursorPosition(out, size_.rows, 1);
    out.append(static_cast<size_t>(terminalRow - size_.rows), '\n');
  }
  out += kShowCursor;
  return out;
}

}  // namespace varnox
