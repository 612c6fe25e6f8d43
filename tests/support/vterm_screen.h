// A terminal emulator in the test process (libvterm): fed with the bytes a program sends to
// its terminal, it shows what a person would see, cell by cell.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace varnox::testing {

// Whether the test binary was built with libvterm; without it the tests that need it skip.
bool VTermAvailable();

struct VTermCell {
  static constexpr int kDefaultColor = -1;  // the terminal's own colour, not set by the program
  static constexpr int kRgbColor = -2;

  char32_t glyph = 0;              // 0 for a cell never written
  int foreground = kDefaultColor;  // palette index 0 to 255 where the program chose one
  int background = kDefaultColor;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
};

class VTermScreen {
 public:
  VTermScreen(int rows, int columns);
  ~VTermScreen();
  VTermScreen(const VTermScreen&) = delete;
  VTermScreen& operator=(const VTermScreen&) = delete;

  void Feed(std::string_view bytes);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // Positions are 1-based.
  VTermCell Cell(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const;
  // The row's glyphs in UTF-8, cells never written as blanks, trailing blanks dropped.
  std::string RowText(int row) const;
  int Bells() const;
  // Rows that went off the top of the screen by scrolling.
  int RowsScrolledOff() const;

 private:
  struct State;
  int rows_;
  int columns_;
  std::unique_ptr<State> state_;
};

}  // namespace varnox::testing
