// The 25 by 80 colour text screen as the program sees it: the cells, the cursor, the current
// colours and the scrolling region. This is the truth about the screen; a renderer copies it
// to the user's terminal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace varnox {

// One cell as the PC keeps it: the byte and an attribute of foreground (bits 0-3), background
// (bits 4-6) and blink (bit 7).
struct ScreenCell {
  uint8_t byte = ' ';
  uint8_t attribute = 0x07;

  int Foreground() const { return attribute & 0x0F; }
  int Background() const { return (attribute >> 4) & 0x07; }
  bool Blink() const { return (attribute & 0x80) != 0; }
  bool operator==(const ScreenCell&) const = default;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  // The column after the last: reached by writing column 80, the next glyph goes to a new row.
  static constexpr int kWrapPending = kColumns + 1;

  using Bell = std::function<void()>;

  // Positions are 1-based.
  const ScreenCell& At(int row, int column) const { return cells_[Index(row, column)]; }
  int CursorRow() const { return cursorRow_; }
  int CursorColumn() const { return cursorColumn_; }
  int RegionTop() const { return regionTop_; }
  int RegionBottom() const { return regionBottom_; }
  int ForegroundColor() const { return foreground_; }
  int BackgroundColor() const { return background_; }

  // Counts every change of a cell or of the cursor, so that a copy can tell it is stale.
  uint64_t Version() const { return version_; }
  // Whether any cell has been written, cleared or scrolled: until then the screen shows what
  // the system left on it.
  bool Drawn() const { return drawn_; }

  // Foreground 0 to 31 (16 and up blink), background 0 to 15; raises 5 outside, changing
  // nothing.
  void SetColor(int foreground, int background);
  // Blanks the region's rows and row 25 in the current colours; cursor to the region's top.
  void Clear();
  // Rows `top` to `bottom` become the region; raises 5 unless 1 <= top <= bottom <= 25.
  void SetView(int top, int bottom);
  // Writes a text at the cursor: the fit rule, then each byte as glyph or control. A byte 7
  // calls `bell` at its place in the text.
  void Print(std::string_view text, const Bell& bell = {});
  void LineEnd();
  // Bytes as a program writes them straight to the screen: CR to column 1, LF one row down
  // (scrolling all 25 rows from row 25), BEL the bell, every other byte a light grey glyph on
  // black; the region and the current colours play no part.
  void WriteTeletype(std::string_view bytes, const Bell& bell = {});

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  uint8_t CurrentAttribute() const;
  bool CursorInRegion() const;
  void PutGlyph(uint8_t byte, uint8_t attribute);
  // Glyphs at the cursor as Print writes them: a row that is full wraps to the next.
  void PutGlyphs(std::string_view glyphs, uint8_t attribute);
  void ScrollUp(int top, int bottom, uint8_t attribute);
  void MoveCursor(int row, int column);
  void Changed() { ++version_; }

  std::array<ScreenCell, kRows * kColumns> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  int regionTop_ = 1;
  int regionBottom_ = 24;
  uint64_t version_ = 0;
  bool drawn_ = false;
};

}  // namespace varnox
