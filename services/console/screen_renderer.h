// Draws the screen model on a VT/xterm terminal: code page 437 glyphs as UTF-8, the sixteen
// colours with blink, and only the cells that changed since the last frame.
#pragma once

#include <array>
#include <string>

#include "platform/terminal.h"
#include "services/console/screen_model.h"

namespace varnox {

class ScreenRenderer {
 public:
  // The bytes that bring the terminal from the last frame to `screen`, for a terminal of
  // `size`; empty when there is nothing to send. Until the model is first drawn on, the
  // terminal is left as it is; the first frame hides the cursor and clears the terminal.
  std::string Frame(const ScreenModel& screen, platform::TerminalSize size);

  // What the terminal shows is no longer known (it was resized, or something else wrote to
  // it): the next frame clears it and draws every cell.
  void Invalidate() { clearNeeded_ = true; }
  // The terminal was another program's for a while (the run was stopped and has gone on): the
  // next frame hides the cursor again, clears the terminal and draws every cell.
  void Reclaim() {
    clearNeeded_ = true;
    hideCursorNeeded_ = started_;
  }

  bool Started() const { return started_; }

  // The bytes that give the terminal back after the last frame: attributes reset, the cursor
  // shown at the start of the row below the last message (scrolling the terminal when that
  // row is past its bottom). Empty when nothing was ever drawn.
  std::string Handback() const;

 private:
  void UpdateView(const ScreenModel& screen, int visibleRows);
  // The model row that the terminal's row shows, and the other way round.
  int ModelRow(int terminalRow) const;
  int TerminalRow(int modelRow) const;
  void MoveTo(const ScreenModel& screen, int terminalRow, int column);
  void Emit(const ScreenCell& cell);

  std::array<ScreenCell, ScreenModel::kRows * ScreenModel::kColumns> shown_{};
  bool shownValid_ = false;
  bool clearNeeded_ = true;
  bool hideCursorNeeded_ = false;
  bool started_ = false;
  platform::TerminalSize size_{0, 0};
  // On a terminal of fewer than 25 rows: the first `pinnedRows_` model rows (those above the
  // scrolling region, the banner and the notices) stay on the terminal's first rows, and the
  // rows below show a window of the model from `windowTop_` on that holds the cursor.
  int pinnedRows_ = 0;
  int windowTop_ = 1;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;

  // What the terminal is known to be at, while a frame is built: -1 for not known.
  int attribute_ = -1;
  int terminalRow_ = -1;
  int terminalColumn_ = -1;
  std::string out_;
};

}  // namespace varnox
