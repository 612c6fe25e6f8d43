/*
 * Measures the UTF-8 sequence that starts a run of bytes, and steps through each line by that
 * measure until one fails, keeping the first sequence that cannot be a code page 437 pair.
 */
#include "services/text/utf8_evidence.h"

namespace varnox {

// `bytes` must not be empty: the lead byte is read unchecked.
size_t Utf8SequenceLength(std::string_view bytes) {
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
    // Keeps out overlong forms: E0 80 80 fails here. The limit for ED keeps out surrogates.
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

void Utf8Evidence::FeedLine(std::string_view line) {
  ++lines_;
  // One bad sequence decides for the whole file.
  if (!valid_) return;
  while (!line.empty()) {
    const size_t length = Utf8SequenceLength(line);
    if (length == 0) {
      valid_ = false;
      return;
    }
    const bool pair = length == 2 && static_cast<unsigned char>(line[1]) >= 0xB0;
    if (length >= 2 && !pair && firstEvidence_.empty()) {
      firstEvidence_ = line.substr(0, length);
      firstEvidenceLine_ = lines_;
    }
    line.remove_prefix(length);
  }
}

}  // namespace varnox
