// The colour sequence builder: a PC text colour index as the ANSI SGR sequence that selects it.
//
// Bright colours are bold plus a normal colour, so the builder follows the terminal's bold
// attribute in BoldState and switches it only when it must change. Callers therefore ask for the
// sequences in the order in which they write them.
#pragma once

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
  // once, with no text of its own made for it.
  std::string_view AnsiColorBytes(int16_t index);

  bool BoldState() const { return boldState_; }

 private:
  bool boldState_ = false;
};

}  // namespace varnox
