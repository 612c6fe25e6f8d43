/*
 * Keeps the screen's cells and cursor up to date for two kinds of output. Print applies the fit
 * rule, obeys the control bytes and stays with the scrolling region and the current colours;
 * WriteTeletype knows only CR, LF and BEL and scrolls the whole screen. Both leave the cursor in
 * column 81 after a full row and wrap only when another glyph comes. Cell writes and cursor moves
 * raise the version, by which a copy of the screen finds out that it is stale.
 */
#include "services/console/screen_model.h"

#include <algorithm>

#include "services/text/errors.h"

namespace varnox {

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kHome = 11;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kBell = 7;
constexpr uint8_t kRight = 28;
constexpr uint8_t kLeft = 29;
constexpr uint8_t kUp = 30;
constexpr uint8_t kDown = 31;
constexpr uint8_t kLightGreyOnBlack = 0x07;

// The bytes below 32 that act instead of showing a glyph in Print.
constexpr uint32_t kPrintControls = (1u << kBell) | (1u << kTab) | (1u << kLineFeed) |
                                    (1u << kHome) | (1u << kFormFeed) | (1u << kCarriageReturn) |
                                    (1u << kRight) | (1u << kLeft) | (1u << kUp) | (1u << kDown);

bool IsPrintControl(uint8_t byte) {
  // The range test must come first: a shift of a 32-bit value by 32 or more is undefined.
  return byte < 32 && ((kPrintControls >> byte) & 1u) != 0;
}

}  // namespace

void ScreenModel::SetColor(int foreground, int background) {
  // Both values are checked before either is stored, so a raise leaves the old pair whole.
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    RaiseError(kIllegalFunctionCall);
  }
  foreground_ = foreground;
  background_ = background;
}

uint8_t ScreenModel::CurrentAttribute() const {
  // Only three bits of the background are kept, so 9 acts as 1. Foreground 20 gives colour 4 with
  // the blink bit, 0x84 on black.
  return static_cast<uint8_t>((foreground_ & 0x0F) | ((background_ & 0x07) << 4) |
                              (foreground_ >= 16 ? 0x80 : 0));
}

bool ScreenModel::CursorInRegion() const {
  return cursorRow_ >= regionTop_ && cursorRow_ <= regionBottom_;
}

void ScreenModel::MoveCursor(int row, int column) {
  // A move to the same place leaves the version alone, so a copy is not made stale for nothing.
  if (row == cursorRow_ && column == cursorColumn_) return;
  cursorRow_ = row;
  cursorColumn_ = column;
  Changed();
}

void ScreenModel::Clear() {
  const ScreenCell blank{' ', CurrentAttribute()};
  // The end is the first cell of the row after the region; for a region down to row 25 that is the
  // end of the array.
  std::fill(cells_.begin() + Index(regionTop_, 1), cells_.begin() + Index(regionBottom_ + 1, 1),
            blank);
  std::fill(cells_.begin() + Index(kRows, 1), cells_.end(), blank);
  drawn_ = true;
  Changed();
  MoveCursor(regionTop_, 1);
}

void ScreenModel::SetView(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kRows) RaiseError(kIllegalFunctionCall);
  regionTop_ = top;
  regionBottom_ = bottom;
  MoveCursor(top, 1);
}

void ScreenModel::ScrollUp(int top, int bottom, uint8_t attribute) {
  // The ranges overlap, which a forward copy allows because the target starts before the source.
  // In a region of one row nothing is copied and the row is only blanked.
  std::copy(cells_.begin() + Index(top + 1, 1), cells_.begin() + Index(bottom + 1, 1),
            cells_.begin() + Index(top, 1));
  std::fill_n(cells_.begin() + Index(bottom, 1), kColumns, ScreenCell{' ', attribute});
  drawn_ = true;
  Changed();
}

void ScreenModel::LineEnd() {
  // Row 25 lies outside the first region, but a cursor there still scrolls the region.
  if (cursorRow_ == regionBottom_ || cursorRow_ == kRows) {
    ScrollUp(regionTop_, regionBottom_, CurrentAttribute());
    MoveCursor(cursorRow_, 1);
  } else {
    // Also taken below the region: with region 5 to 10, a line end on row 13 just goes to row 14.
    MoveCursor(cursorRow_ + 1, 1);
  }
}

// The column must be 80 or less here; the caller wraps first. Writing column 80 leaves the cursor
// in column 81.
void ScreenModel::PutGlyph(uint8_t byte, uint8_t attribute) {
  cells_[Index(cursorRow_, cursorColumn_)] = ScreenCell{byte, attribute};
  drawn_ = true;
  ++cursorColumn_;
  Changed();
}

void ScreenModel::PutGlyphs(std::string_view glyphs, uint8_t attribute) {
  while (!glyphs.empty()) {
    // Wrapping before a write and not after it lets a text end in column 81 without scrolling. It
    // also makes `fit` at least 1, so the loop always moves on.
    if (cursorColumn_ == kWrapPending) LineEnd();
    const size_t fit = std::min(glyphs.size(), static_cast<size_t>(kWrapPending - cursorColumn_));
    ScreenCell* cell = &cells_[Index(cursorRow_, cursorColumn_)];
    for (size_t i = 0; i < fit; ++i) {
      cell[i] = ScreenCell{static_cast<uint8_t>(glyphs[i]), attribute};
    }
    drawn_ = true;
    cursorColumn_ += static_cast<int>(fit);
    // Counts one change per glyph, as PutGlyph does.
    version_ += fit;
    glyphs.remove_prefix(fit);
  }
}

void ScreenModel::Print(std::string_view text, const Bell& bell) {
  const int cellsLeft = kWrapPending - cursorColumn_;
  // From column 15 there are 66 cells left, so a text of 67 bytes starts on the next row. Control
  // bytes count in the length too. In column 1 a new row would give no more room, so a longer text
  // simply wraps.
  if (static_cast<int>(text.size()) > cellsLeft && cursorColumn_ != 1) LineEnd();

  // The colours cannot change within a print: nothing a control does touches them.
  const uint8_t attribute = CurrentAttribute();
  size_t next = 0;
  while (next < text.size()) {
    // The glyphs up to the next control go into the rows a row's part at a time: a list's area
    // names and messages are nearly all glyphs.
    size_t end = next;
    while (end < text.size() && !IsPrintControl(static_cast<uint8_t>(text[end]))) ++end;
    if (end > next) {
      PutGlyphs(text.substr(next, end - next), attribute);
      next = end;
      continue;
    }
    const auto byte = static_cast<uint8_t>(text[next++]);
    switch (byte) {
      case kBell:
        if (bell) bell();
        break;
      case kTab:
        // At least one blank is written, so a tab in column 9 goes on to 17. In column 80 one
        // blank leads to 81, which also ends the loop.
        do {
          PutGlyphs(" ", attribute);
        } while ((cursorColumn_ - 1) % 8 != 0);
        break;
      case kLineFeed:
      case kCarriageReturn:
        LineEnd();
        break;
      case kHome:
        MoveCursor(regionTop_, 1);
        break;
      case kFormFeed:
        Clear();
        break;
      case kRight:
        if (cursorColumn_ < kColumns) {
          // Covers columns 80 and 81 alike: both go to column 1 of the next row, or stay where
          // they are on the region's last row or outside the region.
          MoveCursor(cursorRow_, cursorColumn_ + 1);
        } else if (CursorInRegion() && cursorRow_ < regionBottom_) {
          MoveCursor(cursorRow_ + 1, 1);
        }
        break;
      case kLeft:
        if (cursorColumn_ > 1) {
          MoveCursor(cursorRow_, cursorColumn_ - 1);
        } else if (CursorInRegion() && cursorRow_ > regionTop_) {
          MoveCursor(cursorRow_ - 1, kColumns);
        }
        break;
      case kUp:
        if (CursorInRegion() && cursorRow_ > regionTop_) {
          MoveCursor(cursorRow_ - 1, cursorColumn_);
        }
        break;
      case kDown:
        if (CursorInRegion() && cursorRow_ < regionBottom_) {
          MoveCursor(cursorRow_ + 1, cursorColumn_);
        }
        break;
    }
  }
}

void ScreenModel::WriteTeletype(std::string_view bytes, const Bell& bell) {
  auto lineFeed = [&] {
    if (cursorRow_ == kRows) {
      ScrollUp(1, kRows, kLightGreyOnBlack);
    } else {
      // The column is kept, even 81: a line feed after a full row still leaves the wrap to the
      // next glyph.
      MoveCursor(cursorRow_ + 1, cursorColumn_);
    }
  };
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == kCarriageReturn) {
      MoveCursor(cursorRow_, 1);
    } else if (byte == kLineFeed) {
      lineFeed();
    } else if (byte == kBell) {
      if (bell) bell();
    } else {
      if (cursorColumn_ == kWrapPending) {
        MoveCursor(cursorRow_, 1);
        lineFeed();
      }
      PutGlyph(byte, kLightGreyOnBlack);
    }
  }
}

}  // namespace varnox
