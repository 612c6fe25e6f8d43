// What of a text from outside (a name, a path, an option, a line of a file) may reach a
// terminal in a message as it is. A terminal acts on the C0 controls and DEL (ESC begins its
// sequences), on the C1 controls as single bytes 0x80 to 0x9F (0x9B is a CSI, as ESC [ is), and
// a UTF-8 terminal on the C1 controls written in UTF-8 too (U+0080 to U+009F, the bytes C2 80 to
// C2 9F). Each of them is shown in a notation instead; every other byte stays: a UTF-8 name
// ("café") reads as written, and so do the bytes A0 to FF that begin no UTF-8 character. varnox's
// diagnostics and varnox-list's warnings both go by this rule.
#pragma once

#include <string>
#include <string_view>

namespace varnox {

enum class ControlNotation {
  kHexBytes,      // each byte of a control as \xNN (ESC as \x1B, U+009B as \xC2\x9B)
  kQuestionMark,  // each control as one "?"
};

std::string TerminalSafe(std::string_view bytes, ControlNotation notation);

}  // namespace varnox
