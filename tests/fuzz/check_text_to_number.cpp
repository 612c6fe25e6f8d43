#include <cmath>
#include <cstdlib>
#include <string>

#include "services/text/errors.h"
#include "services/text/text.h"
#include "tests/fuzz/fuzz_checks.h"

namespace varnox::fuzzing {

namespace {

// What a conversion gave: its value, or the number it raised.
struct Outcome {
  double value = 0;
  int error = 0;
  bool operator==(const Outcome& other) const {
    return error == other.error && (error != 0 || SameValue(value, other.value));
  }
  static bool SameValue(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }
  std::string Describe() const {
    return error ? "error " + std::to_string(error) : "value " + std::to_string(value);
  }
};

Outcome Convert(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(Text::kMaxLength))
    bytes = bytes.substr(0, Text::kMaxLength);
  try {
    return {TextToNumber(Text(bytes)), 0};
  } catch (const RaisedError& error) {
    return {0, error.Number()};
  }
}

bool IsLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// Where the characters that take part begin: after the leading blanks, and after "&" with its
// base letter.
size_t CountedFrom(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsLeadingBlank(s[i])) ++i;
  if (i < s.size() && s[i] == '&') {
    ++i;
    if (i < s.size() && std::string("HhOo").find(s[i]) != std::string::npos) ++i;
  }
  return i;
}

// Digits with an optional sign and point and nothing else: the value strtod gives.
bool IsPlainDecimal(std::string_view s) {
  size_t i = 0, digits = 0, points = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.' && points == 0) {
      ++points;
    } else {
      return false;
    }
  }
  return digits > 0 && digits <= 15;
}

std::string Differs(const char* what, const Outcome& a, const Outcome& b) {
  return std::string(what) + ": " + a.Describe() + " against " + b.Describe();
}

}  // namespace

std::string CheckTextToNumber(std::string_view input) {
  const Outcome outcome = Convert(input);
  if (outcome.error != 0 && outcome.error != kOverflow && outcome.error != kTypeMismatch) {
    return "raised " + std::to_string(outcome.error);
  }
  if (outcome.error == 0 && !std::isfinite(outcome.value)) return "a value that is not finite";

  // A NUL ends the text: nothing after it counts.
  if (const size_t nul = input.find('\0'); nul != std::string_view::npos) {
    const std::string_view before = input.substr(0, nul);
    if (Outcome cut = Convert(before); cut != outcome)
      return Differs("cut at the NUL", outcome, cut);
  } else if (input.size() < static_cast<size_t>(Text::kMaxLength)) {
    const std::string followed = std::string(input) + '\0' + "9";
    if (Outcome more = Convert(followed); more != outcome) {
      return Differs("bytes after a NUL", outcome, more);
    }
  }

  // Leading blanks change nothing, and only 255 characters after them take part.
  if (input.size() + 3 <= static_cast<size_t>(Text::kMaxLength)) {
    const std::string indented = " \t\n" + std::string(input);
    if (Outcome shifted = Convert(indented); shifted != outcome) {
      return Differs("leading blanks", outcome, shifted);
    }
  }
  if (input.find('\0') == std::string_view::npos) {
    const size_t last = CountedFrom(input) + 255;
    if (input.size() > last) {
      const std::string_view counted = input.substr(0, last);
      if (Outcome cut = Convert(counted); cut != outcome) {
        return Differs("characters past the 255th", outcome, cut);
      }
    }
  }

  if (outcome.error == 0 && IsPlainDecimal(input)) {
    const double expected = std::strtod(std::string(input).c_str(), nullptr);
    if (expected != outcome.value) {  // either zero matches the other
      return "plain decimal " + std::string(input) + " gave " + std::to_string(outcome.value);
    }
  }

  // Rounding to a 16-bit integer either raises 6 or lands within half of the value.
  if (outcome.error == 0) {
    try {
      const int16_t rounded = RoundToInteger(outcome.value);
      if (std::fabs(rounded - outcome.value) > 0.5) {
        return "rounded " + std::to_string(outcome.value) + " to " + std::to_string(rounded);
      }
    } catch (const RaisedError& error) {
      if (error.Number() != kOverflow) return "rounding raised " + std::to_string(error.Number());
      if (outcome.value > -32768.5 && outcome.value < 32767.5) {
        return "rounding of " + std::to_string(outcome.value) + " overflowed";
      }
    }
  }
  return "";
}

}  // namespace varnox::fuzzing
