#include "colorize/ansi_color.h"

#include <array>

namespace varnox {

namespace {

// Every sequence there is: for each bold switch (none, on, off) and each foreground code (the
// codes of the indices 0 to 15, then the 0 of a value outside them), built once.
class SequenceTable {
 public:
  enum Switch { kKeep, kOn, kOff };
  static constexpr int kOutOfRange = 16;

  constexpr SequenceTable() {
    // SGR foreground codes of the colour indices 0 to 7; 8 to 15 reuse them with bold.
    constexpr const char* kForegroundCode[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
    constexpr const char* kSwitch[3] = {"", "1;", "0;"};
    for (int s = 0; s < 3; ++s) {
      for (int code = 0; code <= kOutOfRange; ++code) {
        Entry& entry = entries_[s][code];
        entry.Add("\x1b[");
        entry.Add(kSwitch[s]);
        entry.Add(code == kOutOfRange ? "0" : kForegroundCode[code % 8]);
        entry.Add("m");
      }
    }
  }

  constexpr std::string_view Get(Switch s, int code) const {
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
  Entry entries_[3][kOutOfRange + 1]{};
};

constexpr SequenceTable kSequences;

}  // namespace

Text AnsiColorBuilder::AnsiColor(int16_t index) {
  return Text(AnsiColorBytes(index));
}

std::string_view AnsiColorBuilder::AnsiColorBytes(int16_t index) {
  SequenceTable::Switch bold = SequenceTable::kKeep;
  if (index > 7 && !boldState_) {
    bold = SequenceTable::kOn;
    boldState_ = true;
  }
  if (index < 8 && boldState_) {
    bold = SequenceTable::kOff;
    boldState_ = false;
  }
  return kSequences.Get(bold, index >= 0 && index <= 15 ? index : SequenceTable::kOutOfRange);
}

}  // namespace varnox
