#include "services/text/utf8_evidence.h"

namespace varnox {

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0 when none starts there
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
size_t SequenceLength(std::string_view bytes) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

void Utf8Evidence::FeedLine(std::string_view line) {
  ++lines_;
  if (!valid_) return;
  while (!line.empty()) {
    const size_t length = SequenceLength(line);
    if (length == 0) {
      valid_ = false;
      return;
    }
    if (length >= 3 && firstLong_.empty()) {
      firstLong_ = line.substr(0, length);
      firstLongLine_ = lines_;
    }
    line.remove_prefix(length);
  }
}

}  // namespace varnox
