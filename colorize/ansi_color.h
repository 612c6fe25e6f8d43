// The colour sequence builder: a PC text colour index as the ANSI SGR sequence that selects it.
//
// Bright colours are bold plus a normal colour, so the builder follows the terminal's bold
// attribute in BoldState and switches it only when it must change. Callers therefore ask for the
// sequences in the order in which they write them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/text/text.h"

namespace varnox {

class AnsiColorBuilder {
 public:
  // ESC "[" then "1;" when bold must come on (index above 7) or "0;" when it must go off
  // (index below 8, negatives included), the SGR foreground code (30 to 37, or 0 for a value
  // outside 0 to 15) and "m".
  Text AnsiColor(int16_t index);
  // The same call, its sequence as a view of constant bytes: for a caller that joins it at
  // once, with no text of its own made for it. Asked for several times for every block of a
  // list, so it is inline, and every sequence there is was built once, in kSequences.
  std::string_view AnsiColorBytes(int16_t index) {
    const bool bright = index > 7;
    size_t bold = kKeep;
    if (bright != boldState_) {
      bold = bright ? kOn : kOff;
      boldState_ = bright;
    }
    return kSequences[bold][index >= 0 && index <= 15 ? static_cast<size_t>(index) : kOutOfRange];
  }

  // A colour index whose sequences are looked up once, for a caller that asks for the same few
  // colours again and again (the walk over a list asks for one several times per line): its
  // sequence when the bold attribute is off, and when it is on, and the attribute after it.
  struct PreparedColor {
    std::array<std::string_view, 2> byBoldState;
    bool bright = false;
  };
  static PreparedColor Prepare(int16_t index) {
    AnsiColorBuilder off;
    AnsiColorBuilder on;
    on.boldState_ = true;
    return {{off.AnsiColorBytes(index), on.AnsiColorBytes(index)}, index > 7};
  }
  // The same as AnsiColorBytes of the index that `color` was prepared from.
  std::string_view AnsiColorBytes(const PreparedColor& color) {
    const std::string_view sequence = color.byBoldState[boldState_ ? 1 : 0];
    boldState_ = color.bright;
    return sequence;
  }

  bool BoldState() const { return boldState_; }

  // Every sequence there is, by the bold switch it begins with (none, on, off) and its
  // foreground code: the code of a colour index 0 to 15, or the 0 of a value outside them.
  using SequenceViews = std::array<std::array<std::string_view, 17>, 3>;

 private:
  enum Switch { kKeep, kOn, kOff };
  static constexpr size_t kOutOfRange = 16;
  static const SequenceViews kSequences;

  bool boldState_ = false;
};

}  // namespace varnox
