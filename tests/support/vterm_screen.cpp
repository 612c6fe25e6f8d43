/*
 * Feeds terminal output to libvterm and reads the resulting screen back cell by cell, with a
 * substitute for builds without VARNOX_HAVE_VTERM. Callbacks run during Feed keep cursor
 * visibility, bells and scrolled rows in State, while cells and the cursor position are asked of
 * libvterm at each call. Without the library the constructor aborts, so callers must ask
 * VTermAvailable first. RowText serves both builds, as it relies only on Cell.
 */
#include "tests/support/vterm_screen.h"

#include <cstdlib>
#include <iostream>

#include "services/console/cp437.h"

#ifdef VARNOX_HAVE_VTERM
#include <vterm.h>
#endif

namespace varnox::testing {

#ifdef VARNOX_HAVE_VTERM

bool VTermAvailable() {
  return true;
}

// libvterm keeps pointers to `callbacks` and to this object instead of copies, so both must stay
// at one address until vterm_free. Holding State through a unique_ptr ensures that.
struct VTermScreen::State {
  VTerm* vt = nullptr;
  VTermScreenCallbacks callbacks{};
  bool cursorVisible = true;
  int bells = 0;
  int scrolledOff = 0;

  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<State*>(user)->cursorVisible = value->boolean != 0;
    }
    // Returning 1 tells libvterm that the property was handled, also for those ignored here.
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<State*>(user)->bells;
    return 1;
  }
  static int PushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<State*>(user)->scrolledOff;
    return 1;
  }
};

VTermScreen::VTermScreen(int rows, int columns)
    : rows_(rows), columns_(columns), state_(std::make_unique<State>()) {
  state_->vt = vterm_new(rows, columns);
  vterm_set_utf8(state_->vt, 1);
  ::VTermScreen* screen = vterm_obtain_screen(state_->vt);
  state_->callbacks.settermprop = &State::SetTermProp;
  state_->callbacks.bell = &State::Bell;
  state_->callbacks.sb_pushline = &State::PushLine;
  // The callbacks are set before the reset, so that properties it reports already reach State.
  vterm_screen_set_callbacks(screen, &state_->callbacks, state_.get());
  vterm_screen_reset(screen, 1);
}

VTermScreen::~VTermScreen() {
  vterm_free(state_->vt);
}

void VTermScreen::Feed(std::string_view bytes) {
  vterm_input_write(state_->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vterm_obtain_screen(state_->vt));
}

namespace {

int ColorIndex(const VTermColor& color, bool foreground) {
  // The default test comes first because a default colour also carries an RGB or indexed value,
  // and would otherwise be reported as one the program chose.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
    return VTermCell::kDefaultColor;
  }
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return VTermCell::kRgbColor;
}

}  // namespace

VTermCell VTermScreen::Cell(int row, int column) const {
  VTermScreenCell cell{};
  // libvterm counts from 0, so Cell(1, 1) asks for position {0, 0}; the cursor methods add the 1
  // back.
  vterm_screen_get_cell(vterm_obtain_screen(state_->vt), VTermPos{row - 1, column - 1}, &cell);
  VTermCell result;
  // Just the first code point is kept; combining marks that follow it in the cell are dropped.
  result.glyph = cell.chars[0];
  result.foreground = ColorIndex(cell.fg, true);
  result.background = ColorIndex(cell.bg, false);
  result.blink = cell.attrs.blink != 0;
  result.bold = cell.attrs.bold != 0;
  result.reverse = cell.attrs.reverse != 0;
  result.underline = cell.attrs.underline != 0;
  return result;
}

int VTermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.row + 1;
}

int VTermScreen::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.col + 1;
}

bool VTermScreen::CursorVisible() const {
  return state_->cursorVisible;
}
int VTermScreen::Bells() const {
  return state_->bells;
}
int VTermScreen::RowsScrolledOff() const {
  return state_->scrolledOff;
}

#else  // !VARNOX_HAVE_VTERM

bool VTermAvailable() {
  return false;
}

// An empty definition is enough, but it must be here: destroying the unique_ptr needs a complete
// type.
struct VTermScreen::State {};

VTermScreen::VTermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  std::cerr << "VTermScreen used in a build without libvterm\n";
  std::abort();
}
VTermScreen::~VTermScreen() = default;
void VTermScreen::Feed(std::string_view) {}
VTermCell VTermScreen::Cell(int, int) const {
  return {};
}
int VTermScreen::CursorRow() const {
  return 0;
}
int VTermScreen::CursorColumn() const {
  return 0;
}
bool VTermScreen::CursorVisible() const {
  return false;
}
int VTermScreen::Bells() const {
  return 0;
}
int VTermScreen::RowsScrolledOff() const {
  return 0;
}

#endif

std::string VTermScreen::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    const char32_t glyph = Cell(row, column).glyph;
    AppendUtf8(text, glyph == 0 ? U' ' : glyph);
  }
  // For "ab  " the last non-blank is at 1, so erasing starts at 2. In a blank row the search gives
  // npos, and npos + 1 wraps to 0, which empties the text.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace varnox::testing
