#include "services/text/terminal_safe.h"

#include "services/text/utf8_evidence.h"

namespace varnox {

std::string TerminalSafe(std::string_view bytes, ControlNotation notation) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const size_t character = Utf8SequenceLength(bytes);  // 0: no UTF-8 character begins here
    size_t control = 0;
    if (lead < 0x20 || lead == 0x7F || (character == 0 && lead >= 0x80 && lead <= 0x9F)) {
      control = 1;
    } else if (character == 2 && lead == 0xC2 && static_cast<unsigned char>(bytes[1]) <= 0x9F) {
      control = 2;  // U+0080 to U+009F, the only controls UTF-8 spells past ASCII
    }
    if (control == 0) {
      // A whole character at once, so that no byte inside it is taken for a C1 byte.
      const size_t kept = character == 0 ? 1 : character;
      shown.append(bytes.substr(0, kept));
      bytes.remove_prefix(kept);
      continue;
    }
    if (notation == ControlNotation::kQuestionMark) {
      shown += '?';
    } else {
      for (const char c : bytes.substr(0, control)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
      }
    }
    bytes.remove_prefix(control);
  }
  return shown;
}

}  // namespace varnox
