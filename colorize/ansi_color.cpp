#include "colorize/ansi_color.h"

#include <array>
#include <cstddef>

namespace varnox {

namespace {

// The bytes of every sequence, built once: for each bold switch and each foreground code.
class SequenceBytes {
 public:
  static constexpr int kSwitches = 3;
  static constexpr int kCodes = 17;  // the indices 0 to 15, then a value outside them

  constexpr SequenceBytes() {
    // SGR foreground codes of the colour indices 0 to 7; 8 to 15 reuse them with bold.
    constexpr const char* kForegroundCode[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
    constexpr const char* kSwitch[kSwitches] = {"", "1;", "0;"};
    for (int s = 0; s < kSwitches; ++s) {
      for (int code = 0; code < kCodes; ++code) {
        Entry& entry = entries_[s][code];
        entry.Add("\x1b[");
        entry.Add(kSwitch[s]);
        entry.Add(code == kCodes - 1 ? "0" : kForegroundCode[code % 8]);
        entry.Add("m");
      }
    }
  }

  constexpr std::string_view Get(int s, int code) const {
    const Entry& entry = entries_[s][code];
    return std::string_view(entry.bytes.data(), entry.length);
  }

 private:
  struct Entry {
    std::array<char, 8> bytes{};
    size_t length = 0;
    constexpr void Add(const char* text) {
      while (*text) bytes[length++] = *text++;
    }
  };
  Entry entries_[kSwitches][kCodes]{};
};

constexpr SequenceBytes kBytes;

}  // namespace

namespace {

constexpr AnsiColorBuilder::SequenceViews ViewsOf(const SequenceBytes& bytes) {
  AnsiColorBuilder::SequenceViews views{};
  for (int s = 0; s < SequenceBytes::kSwitches; ++s) {
    for (int code = 0; code < SequenceBytes::kCodes; ++code) views[s][code] = bytes.Get(s, code);
  }
  return views;
}

}  // namespace

constinit const AnsiColorBuilder::SequenceViews AnsiColorBuilder::kSequences = ViewsOf(kBytes);

Text AnsiColorBuilder::AnsiColor(int16_t index) {
  return Text(AnsiColorBytes(index));
}

}  // namespace varnox
