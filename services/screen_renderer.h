// Draws the screen model on a VT/xterm terminal: code page 437 glyphs as UTF-8, the sixteen
// colours with blink, and only the cells that changed since the last frame.
#pragma once

#include <array>
#include <string>

#include "platform/terminal.h"
#include "services/screen_model.h"

namespace varnox {

class ScreenRenderer {
 public:
  // The bytes that bring the terminal from the last frame to `screen`, for a terminal of
  // `size`; empty when there is nothing to send. Until the model is first drawn on, the
  // terminal is left as it is; the first frame hides the cursor and clears the terminal.
  std::string Frame(const ScreenModel& screen, platform::TerminalSize size);

  // What the terminal shows is no longer known (it was resized, or something else wrote to
  // it): the next frame clears it and draws every cell.
  void Invalidate() { clear_needed_ = true; }

  bool Started() const { return started_; }

  // The bytes that give the terminal back after the last frame: attributes reset, the cursor
  // shown at the start of the row below the last message (scrolling the terminal when that
  // row is past its bottom). Empty when nothing was ever drawn.
  std::string Handback() const;

 private:
  void UpdateView(int cursor_row, int visible_rows);
  void MoveTo(const ScreenModel& screen, int terminal_row, int column);
  void Emit(const ScreenCell& cell);

  std::array<ScreenCell, ScreenModel::kRows * ScreenModel::kColumns> shown_{};
  bool shown_valid_ = false;
  bool clear_needed_ = true;
  bool started_ = false;
  platform::TerminalSize size_{0, 0};
  // The model row shown on the terminal's first row: above 1 only on a terminal of fewer than
  // 25 rows, to keep the cursor's row in sight.
  int top_row_ = 1;
  int cursor_row_ = 1;
  int cursor_column_ = 1;

  // What the terminal is known to be at, while a frame is built: -1 for not known.
  int attribute_ = -1;
  int terminal_row_ = -1;
  int terminal_column_ = -1;
  std::string out_;
};

}  // namespace varnox
